/*
 * Tests the built-in engine directly on packages: reading and changing the four properties, saving
 * as a spreadsheet or a template, use from several threads, signed packages, awkward paths and the
 * refusals it gives. The fixture class gives each test a fresh engine and its own temporary
 * folder. Most tests go Open, Apply, SaveAs, Close and then read the output back with the same
 * engine, calling FinishSaves where every output must already be on disk. Refusals are caught
 * through FailureOf, whose text is checked with contains or startsWith.
 */
#include "engines/builtin/BuiltinEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/Packages.h"
#include "shell/Failure.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {

using test::FourValues;

// The four values the sales.ods fixture holds, in the order title, subject, keywords, description,
// as the later FourValues literals use them.
const FourValues kSales{"Quarterly sales", "Sales by region", "sales, regions",
                        "Units and revenue per region and quarter.\nMade for the tests."};

using test::FailureOf;

// Returns the media-type attribute of the manifest entry whose full-path is "/", found by plain
// text search rather than XML parsing; empty when the package has no manifest or no such entry.
QByteArray RootMediaType(const QByteArray& package) {
  const QByteArray manifest =
      test::Inflated(package, "META-INF/manifest.xml").value_or(QByteArray());
  const qsizetype at = manifest.indexOf("manifest:full-path=\"/\"");
  // The search starts at the '<' that opens the root entry's element, so the media-type found is
  // the one after that element's start, not one belonging to an earlier entry.
  const qsizetype type = manifest.indexOf("manifest:media-type=\"", manifest.lastIndexOf('<', at));
  if (at < 0 || type < 0) return {};
  // 21 is the length of the text manifest:media-type=" (9 + 11 + 1), so start points at the first
  // character of the value.
  const qsizetype start = type + 21;
  return manifest.mid(start, manifest.indexOf('"', start) - start);
}

class BuiltinEngineTest : public ::testing::Test {
 protected:
  // Copies a fixture under any relative name, making the folders it names first, e.g. "a b" for "a
  // b/Budget 2024.ods", and gives the owner write access so a test can save over the copy.
  QString Copy(const QString& fixture, const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::copy(test::FixturePath(fixture), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  std::unique_ptr<engine::Engine> engine = vm::engines::builtin::MakeBuiltinEngine();
  QTemporaryDir dir;
};

TEST_F(BuiltinEngineTest, MayRunOnSeveralThreadsAndNeedsNoPause) {
  EXPECT_TRUE(engine->ThreadSafe());
  EXPECT_NO_THROW(engine->Start());
  EXPECT_EQ(engine->Open(test::FixturePath("sales.ods"))->PauseAfterSaveSeconds(), 0);
}

// Documents on several threads at once, one engine: FinishSaves returns when
// every output is in place, and none is lost or mixed up.
TEST_F(BuiltinEngineTest, SavesFromSeveralThreadsAreInPlaceWhenFinishSavesReturns) {
  // 4 threads of 15 files give 60 outputs; each is named t-i, so no two saves share a path, and t
  // is captured by value because the loop moves on while threads run.
  constexpr int kThreads = 4, kFilesEach = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kFilesEach; ++i) {
        std::unique_ptr<engine::Document> document = engine->Open(test::FixturePath("sales.ods"));
        engine::Changes title;
        title.title = QStringLiteral("%1-%2").arg(t).arg(i);
        document->Apply(title);
        document->SaveAs(dir.filePath(QStringLiteral("%1-%2.ods").arg(t).arg(i)));
        document->Close();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(engine->FinishSaves().empty());
  // Hidden files are counted too, so a temporary file left behind by a save would push the count
  // past 60.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), kThreads * kFilesEach);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kFilesEach; ++i) {
      const QString name = QStringLiteral("%1-%2").arg(t).arg(i);
      // Each title read back must equal its own file name, which fails if one thread's change
      // reached another's output.
      EXPECT_EQ(test::ReadProperties(*engine, dir.filePath(name + ".ods")).title, name);
    }
}

TEST_F(BuiltinEngineTest, ChangesTheFourPropertiesAndKeepsTheRestOfMetaXml) {
  const QString source = test::FixturePath("sales.ods");
  const QByteArray hash = test::Sha256(source);
  EXPECT_EQ(test::ReadProperties(*engine, source), kSales);
  const QString output = dir.filePath("sales.ods");
  // The keywords " a , b,,c " must come back as "a, b, c": items trimmed, empty ones dropped,
  // joined with ", "; the empty subject stays empty and the tab, & and <tags> survive as written.
  test::ChangeProperties(*engine, source, output,
                         {"New title", "", " a , b,,c ", "Two\nlines\twith a tab & <tags>"});
  EXPECT_EQ(test::ReadProperties(*engine, output),
            (FourValues{"New title", "", "a, b, c", "Two\nlines\twith a tab & <tags>"}));
  EXPECT_EQ(test::Sha256(source), hash);
  const QByteArray meta = *test::Inflated(test::ReadAll(output), "meta.xml");
  // Entries of meta.xml outside the four properties must still be there after the save.
  for (const char* kept : {"<meta:initial-creator>Vellumark tests</meta:initial-creator>",
                           "<meta:user-defined meta:name=\"Department\">Sales</meta:user-defined>"})
    EXPECT_TRUE(meta.contains(kept)) << kept;
}

TEST_F(BuiltinEngineTest, NoChangesGiveBackTheSamePackage) {
  const QString source = test::FixturePath("sales.ods");
  const QString output = dir.filePath("same.ods");
  test::ChangeProperties(*engine, source, output, {});
  // With no changes the output's raw entries, compressed bytes included, equal the source's one by
  // one.
  EXPECT_EQ(test::RawEntries(test::ReadAll(output)), test::RawEntries(test::ReadAll(source)));
}

// Dates come back exactly as stored, the fraction ".5" included; the fixture has only an initial
// creator, so the other two read empty.
TEST_F(BuiltinEngineTest, ReadsTheHistoryAsStored) {
  const QString path = dir.filePath("history.ods");
  test::WriteFile(path,
                  test::SmallPackage(test::MetaXmlWith(
                      "<meta:initial-creator>Ann</meta:initial-creator>"
                      "<meta:creation-date>2020-01-02T03:04:05</meta:creation-date>"
                      "<dc:creator>Bob</dc:creator><dc:date>2021-06-07T08:09:10.5</dc:date>")));
  const engine::History history = engine->Open(path)->ReadHistory();
  EXPECT_EQ(history.author, "Ann");
  EXPECT_EQ(history.created, "2020-01-02T03:04:05");
  EXPECT_EQ(history.modifiedBy, "Bob");
  EXPECT_EQ(history.modified, "2021-06-07T08:09:10.5");
  const engine::History none = engine->Open(test::FixturePath("sales.ods"))->ReadHistory();
  EXPECT_EQ(none.author, "Vellumark tests");
  EXPECT_EQ(none.modifiedBy, QString());
  EXPECT_EQ(none.modified, QString());
}

TEST_F(BuiltinEngineTest, ChangesSeenBeforeTheSaveAndAllOrNothing) {
  std::unique_ptr<engine::Document> document = engine->Open(test::FixturePath("sales.ods"));
  engine::Changes subject;
  subject.subject = QStringLiteral("S");
  document->Apply(subject);
  EXPECT_EQ(document->Read().subject, "S");
  EXPECT_EQ(document->Read().title, kSales.title);

  // The title is fine but the description holds a bell character, so Apply must refuse the whole
  // Changes: the title stays as it was and only the earlier subject reaches the output.
  engine::Changes bad;
  bad.title = QStringLiteral("fine");
  bad.comments = QStringLiteral("bell\x07");
  const QString failure = FailureOf([&] { document->Apply(bad); });
  EXPECT_TRUE(failure.contains("Description text holds a character")) << failure.toStdString();
  EXPECT_EQ(document->Read().title, kSales.title);
  const QString output = dir.filePath("out.ods");
  document->SaveAs(output);
  document->Close();
  EXPECT_EQ(test::ReadProperties(*engine, output),
            (FourValues{kSales.title, "S", kSales.keywords, kSales.description}));
}

TEST_F(BuiltinEngineTest, ATemplateBecomesASpreadsheetOrStaysATemplateAsAsked) {
  // A template saved as Spreadsheet must come out with the spreadsheet media type, and SameKind
  // keeps whatever the source was.
  const struct {
    const char* fixture;
    engine::SaveKind kind;
    const char* type;
  } cases[] = {
      {"sales.ots", engine::SaveKind::Spreadsheet, test::kOds},
      {"sales.ots", engine::SaveKind::SameKind, test::kOts},
      {"sales.ods", engine::SaveKind::SameKind, test::kOds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.type);
    std::unique_ptr<engine::Document> document = engine->Open(test::FixturePath(c.fixture));
    EXPECT_EQ(document->IsTemplate(), QByteArray(c.fixture).endsWith(".ots"));
    engine::Changes title;
    title.title = QStringLiteral("T");
    document->Apply(title);
    // The output has no extension, so the type can come only from the SaveKind; each case writes
    // over the same path.
    const QString output = dir.filePath("out");
    document->SaveAs(output, c.kind);
    document->Close();
    EXPECT_TRUE(engine->FinishSaves().empty());
    const QByteArray saved = test::ReadAll(output);
    // The type is checked in three places: the mimetype entry, the manifest's root entry, and
    // IsTemplate after reopening.
    EXPECT_EQ(test::Inflated(saved, "mimetype"), QByteArray(c.type));
    EXPECT_EQ(RootMediaType(saved), QByteArray(c.type));
    EXPECT_EQ(engine->Open(output)->IsTemplate(), QByteArray(c.type) == test::kOts);
  }
}

TEST_F(BuiltinEngineTest, TellsASignedPackage) {
  const QByteArray signatures = "<document-signatures/>";
  const QString signedPath = dir.filePath("signed.ods");
  // A package counts as signed when it holds the signature entry, and also when the manifest
  // merely lists that entry without the package containing it.
  test::WriteFile(
      signedPath,
      test::MakeZip({{"mimetype", test::kOds, true},
                     {"META-INF/manifest.xml", test::ManifestXml(test::kOds, {"content.xml"})},
                     {"content.xml", "<office:document-content/>"},
                     {"META-INF/documentsignatures.xml", signatures}}));
  const QString listed = dir.filePath("listed.ods");
  test::WriteFile(
      listed, test::MakeZip({{"mimetype", test::kOds, true},
                             {"META-INF/manifest.xml",
                              test::ManifestXml(test::kOds, {"META-INF/documentsignatures.xml"})},
                             {"content.xml", "<office:document-content/>"}}));
  EXPECT_TRUE(engine->Open(signedPath)->IsSigned());
  EXPECT_TRUE(engine->Open(listed)->IsSigned());
  EXPECT_FALSE(engine->Open(test::FixturePath("sales.ods"))->IsSigned());
}

TEST_F(BuiltinEngineTest, TakesPathsOfAnyName) {
  // Names with a folder and spaces, '#' and '%', accented letters and typographic quotes, and CJK
  // script; each copy is saved over itself.
  for (const QString& name :
       {QStringLiteral("a b/Budget 2024.ods"), QStringLiteral("#1 100%.ods"),
        QStringLiteral("Björn’s Übersicht (2006).ods"), QStringLiteral("中文表格.ods")}) {
    SCOPED_TRACE(name.toStdString());
    const QString source = Copy("sales.ods", name);
    test::ChangeProperties(*engine, source, source, {"T", {}, {}, {}});
    EXPECT_EQ(test::ReadProperties(*engine, source).title, "T");
  }
}

// After Close, Read, SaveAs and a second Close all fail; the last check shows no refused call left
// a file in the folder.
TEST_F(BuiltinEngineTest, RefusalsSayWhy) {
  std::unique_ptr<engine::Document> document = engine->Open(test::FixturePath("sales.ods"));
  EXPECT_TRUE(FailureOf([&] {
                document->SaveAs(dir.filePath("missing/x.ods"));
              }).contains("does not exist"));
  EXPECT_TRUE(FailureOf([&] { engine->Open(QString()); }).contains("Only local files"));
  document->Close();
  EXPECT_TRUE(FailureOf([&] { document->Read(); }).contains("closed"));
  EXPECT_TRUE(FailureOf([&] { document->SaveAs(dir.filePath("x.ods")); }).contains("closed"));
  EXPECT_TRUE(FailureOf([&] { document->Close(); }).contains("already been closed"));
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(BuiltinEngineTest, ADamagedMetaXmlFailsTheOpenNamingTheFile) {
  const QString path = dir.filePath("broken.ods");
  // The end tag does not match its start tag, so the XML is not well-formed and the open must fail
  // with a message that begins with the file's name.
  test::WriteFile(path, test::SmallPackage(QByteArray("<office:document-meta><a></b>")));
  const QString failure = FailureOf([&] { test::ReadProperties(*engine, path); });
  EXPECT_TRUE(failure.startsWith(
      "The file \"broken.ods\" cannot be opened: meta.xml, which holds the document's "
      "properties, is not well-formed XML"))
      << failure.toStdString();
}

TEST_F(BuiltinEngineTest, APackageWithoutMetaXmlReadsEmptyAndGetsOne) {
  const QString path = dir.filePath("bare.ods");
  // A package with no meta.xml reads as four empty values, and a save without changes adds a
  // meta.xml that still reads empty.
  test::WriteFile(path, test::SmallPackage(std::nullopt));
  EXPECT_EQ(test::ReadProperties(*engine, path), FourValues{});
  test::ChangeProperties(*engine, path, path, {});
  EXPECT_TRUE(test::Inflated(test::ReadAll(path), "meta.xml"));
  EXPECT_EQ(test::ReadProperties(*engine, path), FourValues{});
}

}  // namespace
}  // namespace vm::engines
