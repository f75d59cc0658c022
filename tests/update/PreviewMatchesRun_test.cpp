// What the preview shows is what the run writes: real spreadsheets from many
// producers, some of them broken, previewed and then run with the same
// choices; every file the preview says will be saved comes out with exactly
// the values of its row, and every file it refuses comes out not at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engines/builtin/BuiltinEngine.h"
#include "files/TestFiles.h"
#include "support/EngineScope.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"
#include "update/PreviewPlan.h"

namespace vm::preview {
namespace {

struct ChoiceCase {
  const char* name;
  bool useFileName;
  std::map<Property, QString> changeTo;
  bool formats = false;
  // Besides the boxes: the author, keywords added, a custom property, and
  // a title of its own for every fifth file.
  bool more = false;
};

class PreviewMatchesRunTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PreviewMatchesRunTest, EveryCellOfThePreviewIsWhatTheRunWrote) {
  const QString corpus = test::CorpusDir();
  if (corpus.isEmpty()) GTEST_SKIP() << "no corpus beside this clone";
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  test::ListOfFiles files;
  for (const char* folder : {"real", "hostile", "templates"})
    for (const QFileInfo& file :
         QDir(corpus + QLatin1Char('/') + QLatin1String(folder))
             .entryInfoList({QStringLiteral("*.ods"), QStringLiteral("*.ots")}, QDir::Files,
                            QDir::Name))
      files.paths << file.filePath();
  ASSERT_GT(files.paths.size(), 50);

  test::Choices choices;
  choices.folder = out.path() + QLatin1Char('/');
  choices.useFileName = GetParam().useFileName;
  for (const auto& [property, text] : GetParam().changeTo) {
    choices.changeTo.insert(property);
    choices.texts[property] = text;
  }

  choices.formats = GetParam().formats;
  if (GetParam().more) {
    choices.more.author.text = QStringLiteral("Ann Example");
    choices.more.addKeywords = QStringLiteral("q4, audit");
    choices.more.customCells[QStringLiteral("Stage")] = QStringLiteral("2:number");
    for (qsizetype i = 0; i < files.paths.size(); i += 5)
      choices.more.own[files.paths[i]][Property::Title] = QStringLiteral("Own %1").arg(i);
  }

  // The preview, as its window makes it.
  const Choices snapshot = SnapshotOf(choices, /*officeAvailable=*/false);
  std::vector<Row> rows = PlanRows(files, snapshot);
  const auto reader = engines::builtin::MakeBuiltinEngine();
  for (Row& row : rows) ReadRow(row, *reader, snapshot);

  // The run, through the windows' engine.
  test::ScriptedUiScope ui;
  test::EngineScope engine(engines::builtin::MakeBuiltinEngine());
  test::Display display;
  bool busy = false;
  RunBatch(busy, files, choices, display, nullptr);
  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));

  int saved = 0, refused = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source.toStdString());
    ASSERT_NE(row.status, Status::Reading);
    if (row.status == Status::Refused) {
      ++refused;
      EXPECT_FALSE(QFileInfo::exists(row.output)) << qPrintable(row.reason);
      continue;
    }
    ++saved;
    ASSERT_TRUE(QFileInfo::exists(row.output));
    const auto written = reader->Open(row.output);
    EXPECT_EQ(written->Read(), row.next);
    for (const plan::PropertyChange& change : row.otherChanges)
      EXPECT_EQ(written->ReadHistory().author, change.after);
    for (const plan::CustomChange& change : row.customChanges)
      EXPECT_EQ(engine::FindCustom(written->ReadCustom(), change.name), change.after);
    if (GetParam().more) {
      EXPECT_FALSE(row.customChanges.empty());
    }
    EXPECT_EQ(row.status == Status::NoChange, row.next == row.current);
    written->Close();
  }
  EXPECT_GT(saved, 40);
  EXPECT_GT(refused, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PreviewMatchesRunTest,
    ::testing::Values(
        ChoiceCase{"texts", false,
                   {{Property::Title, "Quarterly – Überblick"},
                    {Property::Keywords, "north,south , sales"},
                    {Property::Comments, ""}}},
        ChoiceCase{"file_name_and_kept", true, {{Property::Subject, "  spaced  "}}},
        ChoiceCase{"formats_more_and_own_values", false,
                   {{Property::Title, "{folder}: {stem}"}, {Property::Comments, "from {name}"}},
                   true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vm::preview
