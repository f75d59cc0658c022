// The undo journal: what a run keeps before it replaces or makes a file, and
// undo putting every file back, also after a run cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "save/DurableSave.h"
#include "files/TestFiles.h"
#include "shell/Failure.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"
#include "support/Saves.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"
#include "undo/JournalRecords.h"
#include "undo/RunJournal.h"
#include "undo/UndoRun.h"
#include "undo/UndoStore.h"

namespace vm::undo {
namespace {

using test::ModeOf;

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  QString In(const QString& name) const { return work.filePath(name); }

  // A run that replaces a.ods and b.ods and makes new.ods; it finishes
  // unless told it was cut short.
  QString Run(bool finished = true, const QString& folder = {}) {
    const QString base = folder.isEmpty() ? work.path() : folder;
    auto journal = RunJournal::Begin(QStringLiteral("test"));
    {
      JournalScope scope(journal.get());
      test::Save(base + "/a.ods", "new a");
      test::Save(base + "/b.ods", "new b");
      test::Save(base + "/new.ods", "made");
      test::Save(base + "/a.ods", "newer a");  // a second save keeps the first former bytes
    }
    if (finished) journal->Finish();
    return journal->runId();
  }
  void PutSources(const QString& folder = {}) {
    const QString base = folder.isEmpty() ? work.path() : folder;
    test::WriteFile(base + "/a.ods", "old a", 0640);
    test::WriteFile(base + "/b.ods", "old b", 0600);
  }

  QTemporaryDir state, work;
  test::UndoFolderScope undoFolder{state.filePath("vellumark/undo")};
};

TEST_F(UndoTest, PutsBackFormerBytesAndModesAndRemovesMadeFiles) {
  PutSources();
  const QString runId = Run();
  ASSERT_EQ(test::ReadFileOrAbsent(In("a.ods")), "newer a");
  // Private to the user, the kept runs and each run's folder.
  EXPECT_EQ(ModeOf(UndoFolder()), 0700u);
  EXPECT_EQ(ModeOf(RunFolder(runId)), 0700u);
  EXPECT_EQ(ModeOf(RunFolder(runId) + "/kept"), 0700u);

  const UndoReport report = UndoRun(runId);
  EXPECT_EQ(report.restored, 2);
  EXPECT_EQ(report.removed, 1);
  EXPECT_TRUE(report.leftAlone.isEmpty());
  EXPECT_TRUE(report.failed.isEmpty());
  EXPECT_EQ(test::ReadFileOrAbsent(In("a.ods")), "old a");
  EXPECT_EQ(test::ReadFileOrAbsent(In("b.ods")), "old b");
  EXPECT_EQ(ModeOf(In("a.ods")), 0640u);
  EXPECT_EQ(ModeOf(In("b.ods")), 0600u);
  EXPECT_FALSE(QFile::exists(In("new.ods")));
  // Once undone, a run is not undone again.
  EXPECT_TRUE(ListRuns().back().undone);
  EXPECT_EQ(LastRunToUndo(), QString());
  EXPECT_FALSE(test::FailureOf([&] { UndoRun(runId); }).isEmpty());
}

TEST_F(UndoTest, FileChangedSinceTheRunIsLeftAloneAndReported) {
  PutSources();
  const QString runId = Run();
  test::WriteFile(In("b.ods"), "edited by hand");
  test::WriteFile(In("new.ods"), "edited too");
  const UndoReport report = UndoRun(runId);
  EXPECT_EQ(report.restored, 1);
  EXPECT_EQ(report.removed, 0);
  ASSERT_EQ(report.leftAlone.size(), 2);
  EXPECT_TRUE(report.leftAlone.join(' ').contains(In("b.ods")));
  EXPECT_EQ(test::ReadFileOrAbsent(In("a.ods")), "old a");
  EXPECT_EQ(test::ReadFileOrAbsent(In("b.ods")), "edited by hand");
  EXPECT_EQ(test::ReadFileOrAbsent(In("new.ods")), "edited too");
  EXPECT_TRUE(ReportText(runId, report).contains(In("new.ods")));
}

TEST_F(UndoTest, RunCutShortIsUndoneAndATornRecordIsNoRecord) {
  PutSources();
  const QString runId = Run(/*finished=*/false);
  // Each save noted its result: a file changed after the run is still known.
  test::WriteFile(In("b.ods"), "edited after the run");
  // A crash in the middle of a line leaves part of it at the end.
  QFile records(RunFolder(runId) + "/records");
  ASSERT_TRUE(records.open(QIODevice::Append));
  records.write("before\t9\tfile\t420\t%2Fgone");
  records.close();
  const QList<RunSummary> runs = ListRuns();
  ASSERT_EQ(runs.size(), 1);
  EXPECT_FALSE(runs.front().finished);
  EXPECT_EQ(runs.front().files, 3);
  EXPECT_EQ(LastRunToUndo(), runId);
  const UndoReport report = UndoRun(runId);
  EXPECT_EQ(report.restored, 1);
  EXPECT_EQ(report.removed, 1);
  EXPECT_EQ(report.leftAlone.size(), 1);
  EXPECT_EQ(test::ReadFileOrAbsent(In("a.ods")), "old a");
  EXPECT_EQ(test::ReadFileOrAbsent(In("b.ods")), "edited after the run");
  EXPECT_FALSE(QFile::exists(In("new.ods")));
}

TEST_F(UndoTest, FilesOnAnotherFileSystemAreKeptAsCopies) {
  if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) GTEST_SKIP() << "no /dev/shm";
  QTemporaryDir other(QStringLiteral("/dev/shm/vellumark-undo-XXXXXX"));
  struct stat a {
  }, b{};
  ::stat(QFile::encodeName(other.path()).constData(), &a);
  ::stat(QFile::encodeName(state.path()).constData(), &b);
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "one file system only";
  PutSources(other.path());
  const QString runId = Run(true, other.path());
  // A copy of the former file, not a second name of it.
  struct stat kept {};
  ASSERT_EQ(::stat(QFile::encodeName(RunFolder(runId) + "/kept/1").constData(), &kept), 0);
  EXPECT_EQ(kept.st_nlink, 1u);
  const UndoReport report = UndoRun(runId);
  EXPECT_EQ(report.restored, 2);
  EXPECT_EQ(test::ReadFileOrAbsent(other.filePath("a.ods")), "old a");
  EXPECT_EQ(ModeOf(other.filePath("a.ods")), 0640u);
  EXPECT_FALSE(QFile::exists(other.filePath("new.ods")));
}

TEST_F(UndoTest, KeepsTheNewestRunsWithinTheLimits) {
  WriteSetting(SettingsKey::kUndoRuns.key, QStringLiteral("2"));
  QStringList made;
  for (int i = 0; i < 4; ++i) {
    PutSources();
    made << Run();
  }
  EXPECT_EQ(RunIds(), made.mid(2));
  // A cap smaller than one run keeps the newest all the same.
  WriteSetting(SettingsKey::kUndoMegabytes.key, QStringLiteral("0"));  // unreadable: the default
  EXPECT_EQ(ReadLimits().bytes, SettingsKey::kUndoMegabytes.byDefault * 1024 * 1024);
  Prune({5, 1});
  EXPECT_EQ(RunIds(), made.mid(3));
}

TEST_F(UndoTest, ARunStillGoingOnIsNeitherUndoneNorPruned) {
  WriteSetting(SettingsKey::kUndoRuns.key, QStringLiteral("1"));
  PutSources();
  auto going = RunJournal::Begin(QStringLiteral("test"));
  {
    JournalScope scope(going.get());
    test::Save(In("a.ods"), "new a");
  }
  EXPECT_TRUE(test::FailureOf([&] { UndoRun(going->runId()); }).contains("still going on"));
  EXPECT_EQ(test::ReadFileOrAbsent(In("a.ods")), "new a");
  // A later run prunes beside itself, down to one run; the one still going
  // on stays.
  const QString later = Run();
  EXPECT_EQ(RunIds(), QStringList({going->runId(), later}));
  const QString runId = going->runId();
  going.reset();  // the process that ran it has ended
  const UndoReport report = UndoRun(runId);
  EXPECT_EQ(report.restored + int(report.leftAlone.size()), 1);
  Prune({1, 1});
  EXPECT_EQ(RunIds(), QStringList{later});
}

TEST_F(UndoTest, AStateFolderThatCannotBeMadeStopsTheRunBeforeAnything) {
  test::WriteFile(state.filePath("blocked"), "a file where the folder would go");
  test::UndoFolderScope blocked(state.filePath("blocked/undo"));
  PutSources();
  const QString failure = test::FailureOf([] { RunJournal::Begin(QStringLiteral("test")); });
  EXPECT_TRUE(failure.contains(QStringLiteral("undo journal"))) << failure.toStdString();
  EXPECT_EQ(test::ReadFileOrAbsent(In("a.ods")), "old a");
  EXPECT_TRUE(RunIds().isEmpty());
}

TEST_F(UndoTest, RecordsReadBackAsWritten) {
  TargetRecord file{1, QStringLiteral("/tmp/tab\there/new\nline %.ods"), Before::File, 0640, {},
                    engine::FileIdentity{5, 70, 10, 1600000000000000001}, {}};
  TargetRecord link{2, QStringLiteral("/tmp/link.ods"), Before::Link, 0,
                    QStringLiteral("../x y.ods"), engine::FileIdentity{5, 71, 9, 1}, {}};
  TargetRecord none{3, QStringLiteral("/tmp/none.ods"), Before::Nothing, 0, {}, std::nullopt, {}};
  const engine::FileIdentity first{5, 77, 1234, 1700000000123456789}, second{5, 78, 1235, 1700000000223456789};
  // A line of an earlier version: no former state.
  const QByteArray older = "before\t4\tfile\t420\t%2Ftmp%2Fold.ods\t\n";
  const RunRecords run = ParseRecords(
      HeaderLine(QStringLiteral("vellumark-cli set"), QStringLiteral("2026-01-02T03:04:05Z")) +
      BeforeLine(file) + BeforeLine(link) + BeforeLine(none) + older + AfterLine(1, first) +
      AfterLine(1, second) + AfterLine(3, std::nullopt) + FinishedLine());
  EXPECT_EQ(run.command, QStringLiteral("vellumark-cli set"));
  EXPECT_TRUE(run.finished);
  EXPECT_FALSE(run.undone);
  ASSERT_EQ(run.targets.size(), 4);
  EXPECT_EQ(run.targets[0].target, file.target);
  EXPECT_EQ(run.targets[0].mode, 0640u);
  EXPECT_EQ(run.targets[0].beforeState, file.beforeState);
  // Both saves of one target count: the run may have stopped after either.
  EXPECT_EQ(run.targets[0].afters, QList<engine::FileIdentity>({first, second}));
  EXPECT_EQ(run.targets[1].before, Before::Link);
  EXPECT_EQ(run.targets[1].linkText, link.linkText);
  EXPECT_EQ(run.targets[1].beforeState, link.beforeState);
  EXPECT_TRUE(run.targets[1].afters.isEmpty());
  EXPECT_EQ(run.targets[2].afters, QList<engine::FileIdentity>{engine::FileIdentity{}});  // absent after the run
  EXPECT_EQ(run.targets[3].target, QStringLiteral("/tmp/old.ods"));
  EXPECT_FALSE(run.targets[3].beforeState.has_value());
}

}  // namespace
}  // namespace vm::undo
