// Undo under accidents: a run killed at any moment, files edited after it, a
// clock or time zone that moved, and a journal folder that others could
// reach.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <ctime>

#include "save/DurableSave.h"
#include "engine/EngineFailures.h"
#include "save/SaveQueue.h"
#include "files/TestFiles.h"
#include "shell/Failure.h"
#include "support/Saves.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"
#include "undo/RunJournal.h"
#include "undo/UndoRun.h"
#include "undo/UndoStore.h"

namespace vm::undo {
namespace {


timespec ModifiedOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st.st_mtim;
}

constexpr int kReplaced = 4;  // a.ods .. d.ods exist; made.ods is new
const QStringList kNames = {"a.ods", "b.ods", "c.ods", "d.ods", "made.ods"};
constexpr time_t kOldTime = 1500000000;

struct KillCase {
  const char* name;
  bool keepTimes;
  int killAtRename;  // 0: the run finishes
  bool edited;       // every target edited by another program after the run
  bool otherFileSystem;
};

class UndoKillTest : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }

  // The run, in a process of its own that a SIGKILL ends right before the
  // rename chosen, when every record of that save is durable.
  void RunInChild(const QString& folder, const KillCase& c) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int renames = 0;
      engine::SetBeforeRenameHookForTest([&](const QString&) {
        if (++renames == c.killAtRename) ::raise(SIGKILL);
      });
      engine::SetKeepModificationTimes(c.keepTimes);
      try {
        auto journal = RunJournal::Begin(QStringLiteral("test"));
        JournalScope scope(journal.get());
        engine::SaveQueue queue;
        for (const QString& name : kNames)
          queue.Replace(folder + '/' + name, test::Writes("new " + name.toUtf8()));
        if (!queue.Finish().empty()) ::_exit(3);
        journal->Finish();
      } catch (...) {
        ::_exit(4);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.killAtRename) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }

  QTemporaryDir state;
  test::UndoFolderScope undoFolder{state.filePath("vellumark/undo")};
};

TEST_P(UndoKillTest, PutsBackOnlyWhatTheRunLeftAndNamesEveryOtherFile) {
  const KillCase& c = GetParam();
  const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
  if (c.otherFileSystem && !shm) GTEST_SKIP() << "no /dev/shm";
  QTemporaryDir work(c.otherFileSystem ? QStringLiteral("/dev/shm/vellumark-kill-XXXXXX")
                                       : QDir::tempPath() + "/vellumark-kill-XXXXXX");
  const auto in = [&](const QString& name) { return work.filePath(name); };
  for (int i = 0; i < kReplaced; ++i) {
    test::WriteFile(in(kNames[i]), "old " + kNames[i].toUtf8());
    const timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(in(kNames[i])).constData(), times, 0);
  }
  RunInChild(work.path(), c);
  // Saves renamed before the kill; in a finished run, all.
  const int renamed = c.killAtRename ? c.killAtRename - 1 : int(kNames.size());
  if (c.keepTimes && !c.killAtRename) {
    EXPECT_EQ(ModifiedOf(in("a.ods")).tv_sec, kOldTime);
  }
  if (c.edited)
    for (const QString& name : kNames) test::WriteFile(in(name), "edited " + name.toUtf8());

  const QString runId = LastRunToUndo();
  ASSERT_FALSE(runId.isEmpty());
  const UndoReport report = UndoRun(runId);
  EXPECT_TRUE(report.failed.isEmpty()) << report.failed.join('\n').toStdString();
  if (c.edited) {
    // Not one edit is lost, and every file is named.
    for (const QString& name : kNames) EXPECT_EQ(test::ReadFileOrAbsent(in(name)), "edited " + name.toUtf8());
    EXPECT_EQ(report.restored + report.removed, 0);
    EXPECT_EQ(report.leftAlone.size(), kNames.size()) << report.leftAlone.join('\n').toStdString();
  } else {
    for (int i = 0; i < kReplaced; ++i)
      EXPECT_EQ(test::ReadFileOrAbsent(in(kNames[i])), "old " + kNames[i].toUtf8()) << i;
    EXPECT_FALSE(QFile::exists(in("made.ods")));
    EXPECT_EQ(report.restored, std::min(renamed, kReplaced));
    EXPECT_EQ(report.removed, renamed > kReplaced ? 1 : 0);
    EXPECT_TRUE(report.leftAlone.isEmpty()) << report.leftAlone.join('\n').toStdString();
    EXPECT_EQ(ModifiedOf(in("a.ods")).tv_sec, kOldTime);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, UndoKillTest,
    ::testing::Values(KillCase{"Finished", false, 0, false, false},
                      KillCase{"FinishedEdited", false, 0, true, false},
                      KillCase{"KeptTimes", true, 0, false, false},
                      KillCase{"KeptTimesEdited", true, 0, true, false},
                      KillCase{"KilledAtThirdRename", false, 3, false, false},
                      KillCase{"KilledAtThirdRenameEdited", false, 3, true, false},
                      KillCase{"KilledKeepingTimesEdited", true, 2, true, false},
                      KillCase{"KilledAtFirstRenameElsewhere", false, 1, false, true},
                      KillCase{"FinishedElsewhere", false, 0, false, true},
                      KillCase{"KilledAtThirdRenameElsewhereEdited", false, 3, true, true},
                      KillCase{"KilledAtLastRenameEdited", false, 5, true, false}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

class UndoTrustTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  QString In(const QString& name) const { return work.filePath(name); }
  QString Run() {
    auto journal = RunJournal::Begin(QStringLiteral("test"));
    {
      JournalScope scope(journal.get());
      engine::ReplaceDurably(In("a.ods"), test::Writes("new a"));
    }
    journal->Finish();
    return journal->runId();
  }
  QTemporaryDir state, work;
  test::UndoFolderScope undoFolder{state.filePath("vellumark/undo")};
};

TEST_F(UndoTrustTest, RunsAreOrderedByWhenTheyStartedWhateverTheTimeZone) {
  test::WriteFile(In("a.ods"), "old a");
  // A run of an earlier version, named by its local start time.
  QDir().mkpath(UndoFolder() + "/run-20991231-235959-999-1/kept");
  test::WriteFile(UndoFolder() + "/run-20991231-235959-999-1/records", "run\tolder\t2099\n");
  for (const char* path : {"", "/kept", "/records"})
    ::chmod(QFile::encodeName(UndoFolder() + "/run-20991231-235959-999-1" + path).constData(),
            *path == '/' && path[1] == 'r' ? 0600 : 0700);
  QString first, second;
  {
    test::EnvironmentVariableScope east("TZ", QByteArray("UTC-3"));
    ::tzset();
    first = Run();
  }
  {
    test::EnvironmentVariableScope utc("TZ", QByteArray("UTC"));
    ::tzset();
    second = Run();
  }
  ::tzset();
  EXPECT_EQ(RunIds(), QStringList({"run-20991231-235959-999-1", first, second}));
  EXPECT_EQ(LastRunToUndo(), second);
}

TEST_F(UndoTrustTest, RunsThatAreNotTheUsersAloneAreSkippedAndNamed) {
  test::WriteFile(In("a.ods"), "old a");
  const QString mine = Run();
  // A folder of the user's that a planted link would have pruning empty.
  QTemporaryDir precious;
  test::WriteFile(precious.filePath("keep.txt"), "mine");
  const QString linked = "run-20990101-000000-000-1";  // as earlier versions named runs
  ASSERT_TRUE(QFile::link(precious.path(), RunFolder(linked)));
  // A run others could write in, with records that undo a file of mine.
  const QString open = "run-20990101-000000-000-2";
  ASSERT_TRUE(QDir().mkpath(RunFolder(open) + "/kept"));
  test::WriteFile(RunFolder(open) + "/records",
      "run\tplanted\t2099\nbefore\t1\tnothing\t0\t" + QUrl::toPercentEncoding(In("a.ods")) +
          "\t\nfinished\n");
  ::chmod(QFile::encodeName(RunFolder(open)).constData(), 0777);

  EXPECT_EQ(RunIds(), QStringList{mine});
  EXPECT_EQ(LastRunToUndo(), mine);
  const QStringList untrusted = UntrustedRuns();
  ASSERT_EQ(untrusted.size(), 2) << untrusted.join('\n').toStdString();
  EXPECT_TRUE(untrusted.join('\n').contains(linked));
  EXPECT_TRUE(untrusted.join('\n').contains(open));
  for (const QString& run : {linked, open}) {
    const QString why = test::FailureOf([&] { UndoRun(run); });
    EXPECT_TRUE(why.contains("not the user's alone")) << why.toStdString();
  }
  EXPECT_EQ(test::ReadFileOrAbsent(In("a.ods")), "new a");
  // A run is named by its id, never by a path.
  for (const QString& path : {QStringLiteral("../../../fake"), RunFolder(mine), QString("/")})
    EXPECT_TRUE(test::FailureOf([&] { UndoRun(path); }).contains("There is no run")) << path.toStdString();
  // Pruning down to one run touches neither.
  Prune({1, 1});
  EXPECT_EQ(test::ReadFileOrAbsent(precious.filePath("keep.txt")), "mine");
  EXPECT_TRUE(QFileInfo::exists(RunFolder(open) + "/records"));
  EXPECT_EQ(UndoRun(mine).restored, 1);
  // Not even the number of the next run comes from a planted one.
  QDir().mkpath(RunFolder("run-999999999999-20990101T000000Z") + "/kept");
  ::chmod(QFile::encodeName(RunFolder("run-999999999999-20990101T000000Z")).constData(), 0777);
  test::WriteFile(In("a.ods"), "old a");
  const QString next = Run();
  EXPECT_TRUE(next.startsWith("run-000002-")) << next.toStdString();
  EXPECT_EQ(RunIds(), QStringList({mine, next}));
  EXPECT_EQ(LastRunToUndo(), next);
  EXPECT_EQ(UntrustedRuns().size(), 3);
}

// A journal that can no longer keep anything fails every save after it: a
// failure of the run, not of the file, and the file stays as it was.
TEST_F(UndoTrustTest, AJournalThatCannotKeepFailsTheRunAndLeavesTheFile) {
  test::WriteFile(In("a.ods"), "old a");
  auto journal = RunJournal::Begin(QStringLiteral("test"));
  JournalScope scope(journal.get());
  ASSERT_TRUE(QDir(RunFolder(journal->runId()) + "/kept").removeRecursively());
  bool stopsRun = false;
  try {
    engine::ReplaceDurably(In("a.ods"), test::Writes("new a"));
  } catch (const engine::RunFailure& failure) {
    stopsRun = failure.description().contains("undo journal cannot be written");
  }
  EXPECT_TRUE(stopsRun);
  EXPECT_EQ(test::ReadFileOrAbsent(In("a.ods")), "old a");
}

TEST_F(UndoTrustTest, AnUndoFolderOthersMayReachKeepsNoJournal) {
  test::WriteFile(In("a.ods"), "old a");
  // Left open beforehand: the next run closes it to others.
  ASSERT_TRUE(QDir().mkpath(UndoFolder()));
  ::chmod(QFile::encodeName(UndoFolder()).constData(), 0777);
  Run();
  struct stat st {};
  ::stat(QFile::encodeName(UndoFolder()).constData(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in its place: no run is started through it and none is read.
  QTemporaryDir elsewhere;
  test::UndoFolderScope linked(state.filePath("vellumark/linked"));
  ASSERT_TRUE(QFile::link(elsewhere.path(), UndoFolder()));
  const QString why = test::FailureOf([] { RunJournal::Begin(QStringLiteral("test")); });
  EXPECT_TRUE(why.contains("undo journal cannot be written")) << why.toStdString();
  EXPECT_TRUE(RunIds().isEmpty());
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

}  // namespace
}  // namespace vm::undo
