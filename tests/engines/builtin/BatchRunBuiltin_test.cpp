// The batch run with the built-in engine: every real spreadsheet and template
// of the corpus in one run, no office anywhere; flat XML files get their error
// boxes and the run goes on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engines/IsInstalled.h"
#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/Packages.h"
#include "support/EngineScope.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"

namespace vm {
namespace {

TEST(BatchRunBuiltin, RunsTheWholeCorpusInOneBatch) {
  const QStringList sources = test::CorpusFiles(QStringLiteral("real")) +
                              test::CorpusFiles(QStringLiteral("real/odd-names")) +
                              test::CorpusFiles(QStringLiteral("templates"));
  if (sources.isEmpty()) GTEST_SKIP() << "no corpus beside this clone";
  test::EngineScope engine(engines::builtin::MakeBuiltinEngine());
  test::ScriptedUiScope ui;
  QTemporaryDir out;
  test::ListOfFiles files;
  files.paths = sources;
  test::Choices choices;
  choices.folder = out.path() + QDir::separator();
  choices.useFileName = true;
  choices.changeTo = {Property::Subject, Property::Keywords};
  choices.texts = {{Property::Subject, QStringLiteral("Batch subject\nsecond line")},
                   {Property::Keywords, QStringLiteral("batch, corpus ,, check")}};
  test::Display display;
  bool busy = false;
  RunBatch(busy, files, choices, display, nullptr);

  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  QStringList flat;
  for (const QString& source : sources)
    if (source.endsWith(QLatin1String(".fods"))) flat << QFileInfo(source).fileName();
  int refusals = 0;
  for (const auto& message : ui->messages)
    if (message.text.contains(QLatin1String("is a flat XML spreadsheet (.fods)"))) ++refusals;
  EXPECT_EQ(refusals, flat.size());

  auto reader = engines::builtin::MakeBuiltinEngine();
  int checked = 0;
  for (const QString& source : sources) {
    if (source.endsWith(QLatin1String(".fods"))) continue;
    SCOPED_TRACE(source.toStdString());
    const QString output =
        out.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".ods"));
    const test::FourValues read = test::ReadProperties(*reader, output);
    EXPECT_EQ(read.title, QFileInfo(source).fileName());
    EXPECT_EQ(read.subject, QStringLiteral("Batch subject\nsecond line"));
    EXPECT_EQ(read.keywords, QStringLiteral("batch, corpus, check"));
    EXPECT_EQ(read.description, test::ReadProperties(*reader, source).description);
    ++checked;
  }
  EXPECT_EQ(checked, sources.size() - flat.size());
}

TEST(BatchRunBuiltin, TheStartUpCheckPassesWithoutAnOffice) {
  test::ClearSettings();
  test::EnvironmentVariableScope engineChoice("VELLUMARK_ENGINE", "builtin");
  // No office to be found either.
  test::EnvironmentVariableScope missingOffice("VELLUMARK_OFFICE", "/nonexistent/office");
  test::EngineScope chosen(nullptr);  // the program's engine is made anew from the choice
  test::ScriptedUiScope ui;
  EXPECT_TRUE(CheckOfficeInstalled());
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(ui->opened.empty());
}

// With no Engine setting, packages go through the built-in engine; a flat XML
// file needs the office, and with none to be found it fails saying so while
// the rest of the batch succeeds.
TEST(BatchRunBuiltin, UnderAutoWithoutAnOfficeOnlyTheFlatFileFails) {
  test::ClearSettings();
  test::EnvironmentVariableScope noEngineChoice("VELLUMARK_ENGINE", std::nullopt);
  test::EnvironmentVariableScope missingOffice("VELLUMARK_OFFICE", "/nonexistent/office");
  test::EngineScope chosen(nullptr);
  test::ScriptedUiScope ui;
  EXPECT_TRUE(CheckOfficeInstalled());
  QTemporaryDir out, sources;
  // Names of their own: a run refuses a file that would replace another's result.
  const auto copy = [&](const char* fixture, const char* name) {
    const QString path = sources.filePath(QLatin1String(name));
    EXPECT_TRUE(QFile::copy(test::FixturePath(fixture), path));
    return path;
  };
  test::ListOfFiles files;
  files.paths = {copy("sales.ods", "sales.ods"), copy("sales.fods", "flat.fods"),
                 copy("sales.ots", "plan.ots")};
  test::Choices choices;
  choices.folder = out.path() + QDir::separator();
  choices.changeTo = {Property::Subject};
  choices.texts = {{Property::Subject, QStringLiteral("Auto")}};
  test::Display display;
  bool busy = false;
  RunBatch(busy, files, choices, display, nullptr);

  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  // The failed open, then each later step of that file that needs the document.
  ASSERT_GT(ui->messages.size(), 2u);
  EXPECT_TRUE(ui->messages[0].text.contains(
      "The file \"flat.fods\" is a flat XML spreadsheet (.fods), which the built-in engine does "
      "not "
      "support. Converting it needs LibreOffice, which cannot be found on this computer."))
      << ui->messages[0].text.toStdString();
  EXPECT_TRUE(ui->messages[0].text.contains("at line 146")) << ui->messages[0].text.toStdString();
  auto reader = engines::builtin::MakeBuiltinEngine();
  EXPECT_EQ(test::ReadProperties(*reader, out.filePath("sales.ods")).subject, "Auto");
  EXPECT_EQ(test::ReadProperties(*reader, out.filePath("plan.ods")).subject, "Auto");
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{"plan.ods", "sales.ods"}));
}

// A run started from the preview passes over the files the preview showed
// as refused: the person saw why there, and gets no box per failing step.
// Started from the property window, the same file gets its boxes.
TEST(BatchRunBuiltin, FilesThePreviewShowedAsRefusedArePassedOverWithoutBoxes) {
  test::EngineScope engine(engines::builtin::MakeBuiltinEngine());
  QTemporaryDir work;
  const QString good = work.filePath("good.ods"), words = work.filePath("words.ods");
  test::WriteFile(good,
                  test::ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods")));
  test::WriteFile(words, "just some words, no package");
  QDir().mkpath(work.filePath("out"));
  test::ListOfFiles files;
  files.paths = {words, good};
  test::Choices choices;
  choices.folder = work.filePath("out") + QDir::separator();
  choices.useFileName = true;
  for (const bool fromPreview : {false, true}) {
    SCOPED_TRACE(fromPreview ? "from the preview" : "from the property window");
    test::ScriptedUiScope ui;
    test::Display display;
    bool busy = false;
    RunBatch(busy, files, choices, display, nullptr, fromPreview ? QSet<int>{1} : QSet<int>{});
    ASSERT_FALSE(ui->messages.empty());
    EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
    EXPECT_EQ(test::ErrorLabels(*ui).empty(), fromPreview);
    EXPECT_TRUE(QFileInfo::exists(work.filePath("out/good.ods")));
    EXPECT_FALSE(QFileInfo::exists(work.filePath("out/words.ods")));
    QFile::remove(work.filePath("out/good.ods"));
  }
}

}  // namespace
}  // namespace vm
