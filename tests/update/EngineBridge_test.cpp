/*
 * Tests the bridge that presents an engine::Engine through office-style objects: a desktop that
 * loads local file URLs, a dispatcher that runs the properties and save-as commands on a frame,
 * and an information object that reads properties. The bridge gets its engine from a function each
 * fixture supplies, so one test wraps the built-in engine in PausingEngine to see what pause the
 * bridge reports. Outputs are reopened with the engine directly to check what was really written.
 * Refused calls must throw a failure whose text says why, and closing the document ends every
 * later call on it.
 */
#include "update/EngineBridge.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include "engines/builtin/BuiltinEngine.h"
#include "shell/Failure.h"
#include "support/OpenedDocument.h"
#include "support/TestEnvironment.h"

namespace vm::bridge {
namespace {

using test::FailureOf;

// Fixtures are read from the source tree, so tests never write into them.
QString Fixture(const char* name) {
  return QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/") + QLatin1String(name);
}
QString UrlOf(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

// An engine whose documents ask for a pause after saving.
class PausingEngine final : public engine::Engine {
 public:
  // Holds the inner engine by reference; it must outlive this wrapper.
  explicit PausingEngine(engine::Engine& inner) : inner_(inner) {}
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    opened << path;
    // Forwards every call to the inner document and differs only in asking for a two-second pause
    // after saving.
    struct Pausing final : engine::Document {
      std::unique_ptr<engine::Document> inner;
      engine::Properties Read() const override { return inner->Read(); }
      void Apply(const engine::Changes& changes) override { inner->Apply(changes); }
      void SaveAs(const QString& target, engine::SaveKind kind) override {
        inner->SaveAs(target, kind);
      }
      void Close() override { inner->Close(); }
      double PauseAfterSaveSeconds() const override { return 2; }
    };
    auto document = std::make_unique<Pausing>();
    // A path the inner engine cannot open throws here, after it was recorded in opened.
    document->inner = inner_.Open(path);
    return document;
  }
  QStringList opened;

 private:
  engine::Engine& inner_;
};

class EngineBridgeTest : public ::testing::Test {
 protected:
  // Declared before bridge so the engine exists when the bridge's function is first called.
  std::unique_ptr<engine::Engine> engine = vm::engines::builtin::MakeBuiltinEngine();
  std::unique_ptr<OfficeBridge> bridge =
      MakeEngineBridge([this]() -> engine::Engine& { return *engine; });
  QTemporaryDir dir;
};

TEST_F(EngineBridgeTest, ThePropertiesCommandAndTheInformationGoThroughTheEngine) {
  test::OpenedDocument session = test::OpenDocument(*bridge, UrlOf(Fixture("sales.ods")));
  auto& [manager, desktop, dispatcher, document, frame, info] = session;
  EXPECT_EQ(manager->newPropertyValue().Name, QString());
  // Names are matched without regard to case, as the office matches them.
  dispatcher->executeDispatch(
      frame, QStringLiteral(".uno:SetDocumentProperties"), QString(), 0,
      {PropertyValue{QStringLiteral("Properties.UseUserData"), true},
       PropertyValue{QStringLiteral("Properties.Subject"), QStringLiteral("S")},
       PropertyValue{QStringLiteral("properties.keywords"), QStringLiteral("a,\u00a0b")},
       std::nullopt});
  // The no-break space in the keywords is read back as a plain space.
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("Subject")), Any(QStringLiteral("S")));
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("KeyWords")), Any(QStringLiteral("a, b")));
  // A property the command did not name keeps the fixture's value.
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("Title")),
            Any(QStringLiteral("Quarterly sales")));
  // The space and '#' in the name are percent-encoded in the URL, so the saved file's path must
  // come from the decoded URL.
  const QString output = dir.filePath("out #1.ods");
  dispatcher->executeDispatch(
      frame, QStringLiteral(".uno:SaveAs"), QString(), 0,
      {PropertyValue{QStringLiteral("URL"),
                     QString::fromLatin1(QUrl::fromLocalFile(output).toEncoded())},
       PropertyValue{QStringLiteral("FilterName"), QStringLiteral("calc8")}});
  document->close(true);
  EXPECT_EQ(engine->Open(output)->Read().subject, "S");
  // Documents of the built-in engine ask for no pause after saving.
  EXPECT_EQ(bridge->PauseAfterSaveSeconds(), 0);
}

TEST_F(EngineBridgeTest, RefusalsSayWhy) {
  test::OpenedDocument session = test::OpenDocument(*bridge, UrlOf(Fixture("sales.ods")));
  auto& [manager, desktop, dispatcher, document, frame, info] = session;
  const auto save = [&](const QString& url, const QString& filter) {
    dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), QString(), 0,
                                {PropertyValue{QStringLiteral("URL"), url},
                                 PropertyValue{QStringLiteral("FilterName"), filter}});
  };
  const struct {
    const char* label;
    std::function<void()> call;
    const char* says;
  } cases[] = {
      {"url",
       [&] { desktop->loadComponentFromURL(QStringLiteral("private:factory/scalc"), {}, 0, {}); },
       "Only local files"},
      {"command",
       [&] { dispatcher->executeDispatch(frame, QStringLiteral(".uno:Print"), {}, 0, {}); },
       "command .uno:Print is not carried out"},
      {"frame",
       [&] { dispatcher->executeDispatch(nullptr, QStringLiteral(".uno:SaveAs"), {}, 0, {}); },
       "no document frame"},
      {"filter",
       [&] { save(UrlOf(dir.filePath("x.xlsx")), QStringLiteral("Calc MS Excel 2007 XML")); },
       "Only spreadsheets are saved"},
      {"no url",
       [&] { dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), {}, 0, {}); },
       "needs the record URL"},
      {"property", [&] { info->getPropertyValue(QStringLiteral("Author")); }, "no property Author"},
      {"not a text",
       [&] {
         dispatcher->executeDispatch(frame, QStringLiteral(".uno:SetDocumentProperties"), {}, 0,
                                     {PropertyValue{QStringLiteral("Properties.Title"), true}});
       },
       "Properties.Title needs a text"},
  };
  // The failure is run a second time only to print its text when the check fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(FailureOf(c.call).contains(QString::fromUtf8(c.says)))
        << FailureOf(c.call).toStdString();
  }
  // After close, reads and saves fail with "closed", and a second close says it has already been
  // closed.
  document->close(true);
  EXPECT_TRUE(
      FailureOf([&] { info->getPropertyValue(QStringLiteral("Title")); }).contains("closed"));
  EXPECT_TRUE(FailureOf([&] {
                save(UrlOf(dir.filePath("x.ods")), QStringLiteral("calc8"));
              }).contains("closed"));
  EXPECT_TRUE(FailureOf([&] { document->close(true); }).contains("already been closed"));
  // The folder stays empty: no refused save wrote a file.
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The run goes on to the save after a failed properties command: the output
// then carries the old values, none of the new ones.
TEST_F(EngineBridgeTest, AnUnstorableTextChangesNoPropertyAndTheSaveKeepsTheOldOnes) {
  test::OpenedDocument session = test::OpenDocument(*bridge, UrlOf(Fixture("sales.ods")));
  auto& [manager, desktop, dispatcher, document, frame, info] = session;
  const QString failure = FailureOf([&] {
    dispatcher->executeDispatch(
        frame, QStringLiteral(".uno:SetDocumentProperties"), {}, 0,
        {PropertyValue{QStringLiteral("Properties.Title"), QStringLiteral("fine")},
         PropertyValue{QStringLiteral("Properties.Subject"), QStringLiteral("bell\x07")}});
  });
  // The bad subject rejects the whole command, so the valid title in the same call is not applied
  // either.
  EXPECT_TRUE(failure.contains("Subject text holds a character")) << failure.toStdString();
  const QString output = dir.filePath("out.ods");
  // A save-as with only a URL and no filter name is accepted.
  dispatcher->executeDispatch(frame, QStringLiteral(".uno:SaveAs"), {}, 0,
                              {PropertyValue{QStringLiteral("URL"), UrlOf(output)}});
  document->close(true);
  EXPECT_EQ(engine->Open(output)->Read().title, "Quarterly sales");
}

TEST_F(EngineBridgeTest, ThePauseIsTheOneTheOpenedDocumentAsksFor) {
  PausingEngine pausing(*engine);
  std::unique_ptr<OfficeBridge> paused =
      MakeEngineBridge([&]() -> engine::Engine& { return pausing; });
  test::OpenedDocument session = test::OpenDocument(*paused, UrlOf(Fixture("sales.ods")));
  EXPECT_EQ(paused->PauseAfterSaveSeconds(), 2);
  // The engine receives the local path, not the URL the bridge was given.
  EXPECT_EQ(pausing.opened, QStringList{Fixture("sales.ods")});
  session.document->close(true);
  // A file that does not open leaves nothing to wait for.
  EXPECT_ANY_THROW(test::OpenDocument(*paused, UrlOf(dir.filePath("missing.ods"))));
  // The failed open leaves no document, so the reported pause falls back to 0.
  EXPECT_EQ(paused->PauseAfterSaveSeconds(), 0);
}

}  // namespace
}  // namespace vm::bridge
