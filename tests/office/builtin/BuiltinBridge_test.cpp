/*
 * Checks the built-in bridge, which answers the office service calls itself on local ODF packages:
 * opening documents, reading document information, the properties and save dispatches, and
 * closing. The tests cover reading and changing the four properties in meta.xml, keeping the rest
 * of the package, and the failure text of each refused call. They also cover how the engine is
 * chosen from the "Engine" setting and the VELLUMARK_ENGINE variable. FailureOf turns a thrown
 * Failure into its text so that tests can search it, and sessions come from test::OpenDocument.
 */
#include "office/builtin/BuiltinBridge.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "office/Engines.h"
#include "office/builtin/EngineCalls.h"
#include "office/builtin/Packages.h"
#include "support/OpenedDocument.h"
#include "shell/Failure.h"
#include "shell/Settings.h"
#include "support/TestEnvironment.h"

namespace vm::office {
namespace {

using test::FourValues;

// The four values held by the sales.ods fixture: title, subject, keywords and a two-line
// description.
const FourValues kSales{"Quarterly sales", "Sales by region", "sales, regions",
                        "Units and revenue per region and quarter.\nMade for the tests."};

// Without a throw, the text "(no failure)" makes the contains checks fail visibly. Exceptions of
// other types pass through.
QString FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.description();
  }
  return QStringLiteral("(no failure)");
}

class BuiltinBridgeTest : public ::testing::Test {
 protected:
  // Copies a fixture under any relative name, creating parent folders. It then makes the copy
  // owner-writable so the bridge can save over it in place.
  QString Copy(const QString& fixture, const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::copy(test::FixturePath(fixture), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  using Session = test::OpenedDocument;
  Session Open(const QString& url) { return test::OpenDocument(*bridge, url); }
  // Each test gets a new bridge and its own temporary folder.
  std::unique_ptr<OfficeBridge> bridge = MakeBuiltinBridge();
  QTemporaryDir dir;
};

TEST_F(BuiltinBridgeTest, NeedsNoOfficeAndNoPause) {
  EXPECT_NE(bridge->CreateServiceManager(), nullptr);
  // A zero pause means no waiting after each save, unlike an office.
  EXPECT_EQ(bridge->PauseAfterSaveSeconds(), 0);
  EXPECT_EQ(bridge->CreateServiceManager()
                ->Bridge_GetStruct(QStringLiteral("com.sun.star.beans.PropertyValue"))
                .Name,
            QString());
}

TEST_F(BuiltinBridgeTest, ChangesTheFourPropertiesOfAFile) {
  const QString source = test::FixturePath("sales.ods");
  const QByteArray hash = test::Sha256(source);
  EXPECT_EQ(test::ReadProperties(*bridge, source), kSales);
  const QString output = dir.filePath("sales.ods");
  // Keywords " a , b,,c " come back as "a, b, c": each item trimmed, empty items dropped, and the
  // rest joined by ", ". The description keeps its newline, tab, '&' and '<'.
  test::ChangeProperties(*bridge, source, output,
                         {"New title", "", " a , b,,c ", "Two\nlines\twith a tab & <tags>"});
  EXPECT_EQ(test::ReadProperties(*bridge, output),
            (FourValues{"New title", "", "a, b, c", "Two\nlines\twith a tab & <tags>"}));
  // The source's hash must not change, so writing to a new output never touches the source.
  EXPECT_EQ(test::Sha256(source), hash);
  // The rest of meta.xml stayed.
  const QByteArray meta = *test::Inflated(test::ReadAll(output), "meta.xml");
  for (const char* kept : {"<meta:initial-creator>Vellumark tests</meta:initial-creator>",
                           "<meta:creation-date>2024-03-01T09:30:00</meta:creation-date>",
                           "<meta:user-defined meta:name=\"Department\">Sales</meta:user-defined>",
                           "<meta:generator>LibreOffice/7.4.7.2"})
    EXPECT_TRUE(meta.contains(kept)) << kept;
}

TEST_F(BuiltinBridgeTest, DoNotChangeEverywhereGivesBackTheSamePackage) {
  const QString source = test::FixturePath("sales.ods");
  const QString output = dir.filePath("same.ods");
  // With no changes, every raw package entry must be identical to the source's, not only the
  // properties.
  test::ChangeProperties(*bridge, source, output, {});
  EXPECT_EQ(test::RawEntries(test::ReadAll(output)), test::RawEntries(test::ReadAll(source)));
}

TEST_F(BuiltinBridgeTest, ATemplateComesOutAsASpreadsheet) {
  const QString output = dir.filePath("sales.ods");
  test::ChangeProperties(*bridge, test::FixturePath("sales.ots"), output, {"sales.ots", {}, {}, {}});
  const QByteArray saved = test::ReadAll(output);
  EXPECT_EQ(test::Inflated(saved, "mimetype"), QByteArray(test::kOds));
  EXPECT_EQ(test::ReadProperties(*bridge, output).title, "sales.ots");
}

TEST_F(BuiltinBridgeTest, TakesFileUrlsOfAnyName) {
  for (const QString& name : {QStringLiteral("a b/Budget 2024.ods"), QStringLiteral("#1 100%.ods"),
                              QStringLiteral("Björn’s Übersicht (2006).ods"),
                              QStringLiteral("中文表格.ods")}) {
    SCOPED_TRACE(name.toStdString());
    const QString source = Copy("sales.ods", name);
    test::ChangeProperties(*bridge, source, source, {"T", {}, {}, {}});
    EXPECT_EQ(test::ReadProperties(*bridge, source).title, "T");
    // Encoded to the last character, too.
    Session session = Open(QString::fromLatin1(QUrl::fromLocalFile(source).toEncoded(QUrl::FullyEncoded)));
    EXPECT_EQ(session.info->getPropertyValue(QStringLiteral("Title")), Any(QStringLiteral("T")));
    session.document->close(true);
  }
}

TEST_F(BuiltinBridgeTest, TheInformationShowsChangesBeforeTheSave) {
  Session session = Open(test::UrlOf(test::FixturePath("sales.ods")));
  // The names bind to the session's members by position.
  auto& [manager, desktop, dispatcher, document, frame, info] = session;
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SetDocumentProperties"), QString(), 0,
                              {PropertyValue{QStringLiteral("Properties.Subject"), QStringLiteral("S")},
                               std::nullopt});
  // The information object shows a dispatched change at once, before any save, and leaves the
  // untouched Title as it was.
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("Subject")), Any(QStringLiteral("S")));
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("Title")), Any(kSales.title));
  document->close(true);
}

TEST_F(BuiltinBridgeTest, RefusalsSayWhy) {
  Session session = Open(test::UrlOf(test::FixturePath("sales.ods")));
  auto& [manager, desktop, dispatcher, document, frame, info] = session;
  const auto save = [&](const QString& url, const QString& filter) {
    dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), QString(), 0,
                                {PropertyValue{QStringLiteral("URL"), url},
                                 PropertyValue{QStringLiteral("FilterName"), filter}});
  };
  // Each case has a trace label, a call that must throw, and a piece of the text the throw must
  // contain.
  const struct {
    const char* label;
    std::function<void()> call;
    const char* says;
  } cases[] = {
      {"service", [&] { manager->createInstance(QStringLiteral("com.sun.star.frame.Nothing")); },
       "no service com.sun.star.frame.Nothing"},
      {"struct", [&] { manager->Bridge_GetStruct(QStringLiteral("com.sun.star.awt.Point")); },
       "no structure com.sun.star.awt.Point"},
      {"url", [&] { desktop->loadComponentFromURL(QStringLiteral("private:factory/scalc"), {}, 0, {}); },
       "reaches only local files"},
      {"command", [&] { dispatcher->executeDispatch(frame, QStringLiteral(".uno:Print"), {}, 0, {}); },
       "does not carry out .uno:Print"},
      {"frame", [&] { dispatcher->executeDispatch(nullptr, QStringLiteral(".uno:SaveAs"), {}, 0, {}); },
       "no document frame"},
      {"filter", [&] { save(test::UrlOf(dir.filePath("x.xlsx")), QStringLiteral("Calc MS Excel 2007 XML")); },
       "saves spreadsheets only"},
      {"no url", [&] { dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), {}, 0, {}); },
       "needs the record URL"},
      {"folder", [&] { save(test::UrlOf(dir.filePath("missing/x.ods")), QStringLiteral("calc8")); },
       "does not exist"},
      {"property", [&] { info->getPropertyValue(QStringLiteral("Author")); }, "no property Author"},
      {"not a text",
       [&] {
         dispatcher->executeDispatch(frame, QStringLiteral(".uno:SetDocumentProperties"), {}, 0,
                                     {PropertyValue{QStringLiteral("Properties.Title"), true}});
       },
       "Properties.Title needs a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // FailureOf runs the call a second time only to print the text when the check fails.
    EXPECT_TRUE(FailureOf(c.call).contains(QString::fromUtf8(c.says))) << FailureOf(c.call).toStdString();
  }
  // Once the document is closed, reads and saves fail saying so, and a second close fails too.
  document->close(true);
  EXPECT_TRUE(FailureOf([&] { info->getPropertyValue(QStringLiteral("Title")); }).contains("closed"));
  EXPECT_TRUE(FailureOf([&] { save(test::UrlOf(dir.filePath("x.ods")), QStringLiteral("calc8")); })
                  .contains("closed"));
  EXPECT_TRUE(FailureOf([&] { document->close(true); }).contains("already been closed"));
  // No refused save left a file behind, neither the .xlsx one nor the one tried after closing.
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The run goes on to the save after a failed properties dispatch: the output
// then carries the old values, none of the new ones.
TEST_F(BuiltinBridgeTest, AnUnstorableTextChangesNoPropertyAndTheSaveKeepsTheOldOnes) {
  Session session = Open(test::UrlOf(test::FixturePath("sales.ods")));
  auto& [manager, desktop, dispatcher, document, frame, info] = session;
  // Title is acceptable, but the Subject holds BEL (0x07), which XML 1.0 cannot store. The whole
  // dispatch is rejected, so Title is not changed either.
  const QString failure = FailureOf([&] {
    dispatcher->executeDispatch(
        frame, QStringLiteral(".uno:SetDocumentProperties"), {}, 0,
        {PropertyValue{QStringLiteral("Properties.Title"), QStringLiteral("fine")},
         PropertyValue{QStringLiteral("Properties.Subject"), QStringLiteral("bell\x07")}});
  });
  EXPECT_TRUE(failure.contains("Subject text holds a character")) << failure.toStdString();
  const QString output = dir.filePath("out.ods");
  // A SaveAs with a URL but no filter name is accepted and writes a spreadsheet.
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), {}, 0,
                              {PropertyValue{QStringLiteral("URL"), test::UrlOf(output)}});
  document->close(true);
  EXPECT_EQ(test::ReadProperties(*bridge, output), kSales);
}

TEST_F(BuiltinBridgeTest, ADamagedMetaXmlFailsTheOpenNamingTheFile) {
  const QString path = dir.filePath("broken.ods");
  test::WriteFile(path, test::SmallPackage(QByteArray("<office:document-meta><a></b>")));
  const QString failure = FailureOf([&] { test::ReadProperties(*bridge, path); });
  // The text names only the file name, not the full path, and says which part is broken.
  EXPECT_TRUE(failure.startsWith("The file \"broken.ods\" cannot be opened: meta.xml, which holds the document's "
                                 "properties, is not well-formed XML"))
      << failure.toStdString();
}

TEST_F(BuiltinBridgeTest, APackageWithoutMetaXmlReadsEmptyAndGetsOne) {
  const QString path = dir.filePath("bare.ods");
  test::WriteFile(path, test::SmallPackage(std::nullopt));
  // A package without meta.xml reads as four empty values rather than failing.
  EXPECT_EQ(test::ReadProperties(*bridge, path), FourValues{});
  test::ChangeProperties(*bridge, path, path, {});
  // Inflated returns an optional, so this checks that the save added a meta.xml even with nothing
  // changed.
  EXPECT_TRUE(test::Inflated(test::ReadAll(path), "meta.xml"));
  EXPECT_EQ(test::ReadProperties(*bridge, path), FourValues{});
}

// The setting and the variable are cleared both before and after, so no case depends on another
// test's choice.
class EngineChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearSettings();
    qunsetenv("VELLUMARK_ENGINE");
  }
  void TearDown() override {
    test::ClearSettings();
    qunsetenv("VELLUMARK_ENGINE");
  }
};

TEST_F(EngineChoice, TheSettingChoosesAndTheEnvironmentOverridesIt) {
  const struct {
    const char* setting;
    const char* environment;
    EngineKind expected;
  } cases[] = {
      {nullptr, nullptr, EngineKind::Office},     {"office", nullptr, EngineKind::Office},
      {"builtin", nullptr, EngineKind::Builtin},  {"Builtin", nullptr, EngineKind::Builtin},
      {"builtin", "office", EngineKind::Office},  {nullptr, "builtin", EngineKind::Builtin},
      {"office", "builtin", EngineKind::Builtin}, {"something", nullptr, EngineKind::Office},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + " / " + (c.environment ? c.environment : "-"));
    test::ClearSettings();
    if (c.setting) WriteSetting(QStringLiteral("Engine"), QString::fromLatin1(c.setting));
    if (c.environment)
      qputenv("VELLUMARK_ENGINE", c.environment);
    else
      qunsetenv("VELLUMARK_ENGINE");
    EXPECT_EQ(ChosenEngine(), c.expected);
  }
}

TEST_F(EngineChoice, TheBuiltinChoiceGivesABridgeThatNeedsNoOffice) {
  qputenv("VELLUMARK_ENGINE", "builtin");
  // Clearing the bridge makes bridge() build one from the current choice. The variable is left for
  // TearDown to unset.
  std::unique_ptr<OfficeBridge> previous = SetBridge(nullptr);
  OfficeBridge& chosen = bridge();
  EXPECT_EQ(chosen.PauseAfterSaveSeconds(), 0);
  EXPECT_EQ(test::ReadProperties(chosen, test::FixturePath("sales.ods")), kSales);
  // The bridge that was there before is restored here, but only when the test gets this far.
  SetBridge(std::move(previous));
}

}  // namespace
}  // namespace vm::office
