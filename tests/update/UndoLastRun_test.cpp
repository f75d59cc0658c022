// The windows' run keeps an undo journal through the engine in use, and
// "Undo Last Run" takes the run back; a journal that cannot be written is
// asked about before anything changes.
#include "update/UndoLastRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engines/builtin/BuiltinEngine.h"
#include "files/TestFiles.h"
#include "support/EngineScope.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "undo/UndoRun.h"
#include "undo/UndoStore.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"

namespace vm {
namespace {

// Each test works on two copies of the same spreadsheet and an output folder that already holds an
// older a.ods, so a run overwrites one file and creates the other; settings are cleared before and
// after.
class UndoLastRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearSettings();
    const QByteArray fixture =
        test::ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods"));
    // A missing fixture aborts the test here rather than running on empty files.
    ASSERT_FALSE(fixture.isEmpty());
    for (const char* name : {"a.ods", "b.ods"}) {
      test::WriteFile(work.filePath(QString::fromUtf8(name)), fixture);
      files.paths << work.filePath(QString::fromUtf8(name));
    }
    QDir().mkpath(work.filePath("out"));
    test::WriteFile(work.filePath("out/a.ods"), "an older result");
    // The folder path carries a trailing separator.
    choices.folder = work.filePath("out") + QDir::separator();
    choices.changeTo = {Property::Title};
    choices.texts[Property::Title] = QStringLiteral("New title");
  }
  void TearDown() override { test::ClearSettings(); }
  void Run() {
    bool busy = false;
    RunBatch(busy, files, choices, display, nullptr);
  }
  // Hidden files are listed too and names are sorted, so any leftover file in the folder breaks
  // the comparisons.
  QStringList Outputs() const {
    return QDir(work.filePath("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  // Members are built in declaration order, so state exists before undoFolder takes its path.
  QTemporaryDir work, state;
  test::UndoFolderScope undoFolder{state.filePath("undo")};
  test::ScriptedUiScope ui;
  test::EngineScope engine{engines::builtin::MakeBuiltinEngine()};
  test::ListOfFiles files;
  test::Choices choices;
  test::Display display;
};

TEST_F(UndoLastRunTest, UndoPutsTheOutputFolderBackAsItWas) {
  Run();
  ASSERT_EQ(Outputs(), (QStringList{"a.ods", "b.ods"}));
  ASSERT_NE(test::ReadFile(work.filePath("out/a.ods")), "an older result");
  // The finished run is recorded with both files.
  const QList<undo::RunSummary> runs = undo::ListRuns();
  ASSERT_EQ(runs.size(), 1);
  EXPECT_TRUE(runs.front().finished);
  EXPECT_EQ(runs.front().files, 2);

  ui->messages.clear();
  UndoLastRun(nullptr);
  // Undo restores the overwritten a.ods and removes the b.ods the run created, matching the "1 put
  // back, 1 removed" count.
  EXPECT_EQ(Outputs(), QStringList{"a.ods"});
  EXPECT_EQ(test::ReadFile(work.filePath("out/a.ods")), "an older result");
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(
      ui->messages.front().text.contains(QStringLiteral("1 file(s) put back, 1 file(s) removed")))
      << ui->messages.front().text.toStdString();
  // A second click finds nothing left to undo.
  UndoLastRun(nullptr);
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("There is no run to undo."));
}

TEST_F(UndoLastRunTest, UnwritableJournalAsksFirstAndNoStopsTheRunUntouched) {
  // A plain file named "blocked" means the journal folder "blocked/undo" can never be created, and
  // this inner scope points the journal there for this test.
  test::WriteFile(state.filePath("blocked"), "a file where the folder must go");
  test::UndoFolderScope blocked(state.filePath("blocked/undo"));
  Run();  // answered No
  ASSERT_FALSE(ui->messages.empty());
  // Going on loses the way back: Enter must not do that.
  EXPECT_EQ(ui->messages.front().buttons, Buttons::YesNoDefaultNo);
  EXPECT_TRUE(ui->messages.front().text.contains(QStringLiteral("undo journal")));
  // Declining leaves the output folder exactly as SetUp made it.
  EXPECT_EQ(Outputs(), QStringList{"a.ods"});
  EXPECT_EQ(test::ReadFile(work.filePath("out/a.ods")), "an older result");

  ui->messages.clear();
  ui->answers.push_back(Answer::Yes);  // go on without undo
  Run();
  EXPECT_EQ(Outputs(), (QStringList{"a.ods", "b.ods"}));
  // A run that goes on without undo leaves no journal behind.
  EXPECT_TRUE(undo::RunIds().isEmpty());
}

}  // namespace
}  // namespace vm
