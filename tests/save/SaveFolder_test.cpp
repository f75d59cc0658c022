// The folder a batch saves into is opened once: what happens to its name
// during the run (a link repointed, the folder moved) changes nothing, and
// what happens to the folder itself is said in words.
#include "save/SaveFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "save/DurableSave.h"
#include "engine/EngineFailures.h"
#include "save/SaveQueue.h"
#include "files/TestFiles.h"
#include "support/Saves.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"
#include "undo/RunJournal.h"
#include "undo/UndoStore.h"

namespace vm::engine {
namespace {

QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    mine = dir.filePath(QStringLiteral("mine"));
    theirs = dir.filePath(QStringLiteral("theirs"));
    link = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_TRUE(QFile::link(mine, link));
  }
  void TearDown() override { ForgetSaveCaches(); }
  // A fresh start for the next case of a table.
  void StartAgain() {
    TearDown();
    QDir(dir.path()).removeRecursively();
    SetUp();
  }

 public:
  QTemporaryDir dir;
  QString mine, theirs, link;
};

// Twenty saves through a link, the link repointed or the folder moved after
// the first: every save lands in the folder the run started with.
TEST_F(SaveFolderTest, WhatHappensToTheFoldersNameMidRunChangesNothing) {
  const struct {
    const char* what;
    std::function<void(SaveFolderTest&)> midRun;
    const char* landsIn;  // where the folder the run started with is now
  } cases[] = {
      {"the link repointed to another folder",
       [](SaveFolderTest& t) {
         QFile::remove(t.link);
         ASSERT_TRUE(QFile::link(t.theirs, t.link));
       },
       "mine"},
      {"the folder moved and a new one made in its place",
       [](SaveFolderTest& t) {
         ASSERT_TRUE(QDir().rename(t.mine, t.dir.filePath(QStringLiteral("moved"))));
         ASSERT_TRUE(QDir().mkpath(t.mine));
       },
       "moved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAgain();
    {
      SaveQueue queue;
      queue.Replace(link + QStringLiteral("/0.ods"), test::Writes("0"));
      c.midRun(*this);
      for (int i = 1; i < 20; ++i) {
        queue.Replace(link + QStringLiteral("/%1.ods").arg(i), test::Writes(QByteArray::number(i)));
        if (i == 10) ReplaceDurably(link + QStringLiteral("/direct.ods"), test::Writes("direct"));
      }
      EXPECT_TRUE(queue.Finish().empty());
    }
    EXPECT_EQ(Names(dir.filePath(QLatin1String(c.landsIn))).size(), 21);
    EXPECT_TRUE(Names(theirs).isEmpty());
    if (QLatin1String(c.landsIn) != QLatin1String("mine")) {
      EXPECT_TRUE(Names(mine).isEmpty());
    }
  }
}

// Within a batch every folder under its root is reached through the root as
// it was when the batch began: a sub-folder first used after the change, and
// more folders than are kept open at once, land in the folder the run started
// with, and the undo journal keeps that folder's old files.
TEST_F(SaveFolderTest, EveryFolderWithinABatchsRootIsTheOneTheRunStartedWith) {
  const struct {
    const char* what;
    bool repoint;  // else the folder is moved and a new one made in its place
    int folders;
  } cases[] = {{"link repointed, flat", true, 1},
               {"link repointed, a sub-folder first used after", true, 2},
               {"link repointed, 130 folders", true, 130},
               {"folder moved, flat", false, 1},
               {"folder moved, a sub-folder first used after", false, 2},
               {"folder moved, 130 folders", false, 130}};
  const auto sub = [](int k) { return k == 0 ? QString() : QStringLiteral("/sub%1").arg(k); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAgain();
    QTemporaryDir state;
    test::UndoFolderScope undoFolder(state.filePath("vellumark/undo"));
    // Both folders hold the same tree of old files, so that a save that went
    // by name would find its way into either.
    for (const QString& root : {mine, theirs})
      for (int k = 0; k < c.folders; ++k) {
        ASSERT_TRUE(QDir().mkpath(root + sub(k)));
        test::WriteFile(root + sub(k) + "/f.ods", "old " + QFileInfo(root).fileName().toUtf8());
      }
    QString runId;
    {
      const SaveBatch batch({link});
      auto journal = undo::RunJournal::Begin(QStringLiteral("test"));
      runId = journal->runId();
      const undo::JournalScope scope(journal.get());
      SaveQueue queue;
      queue.Replace(link + "/f.ods", test::Writes("new"));
      EXPECT_TRUE(queue.Finish().empty());
      if (c.repoint) {
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(theirs, link));
      } else {
        ASSERT_TRUE(QDir().rename(mine, dir.filePath(QStringLiteral("moved"))));
        for (int k = 0; k < c.folders; ++k) ASSERT_TRUE(QDir().mkpath(mine + sub(k)));
      }
      for (int k = 1; k < c.folders; ++k) queue.Replace(link + sub(k) + "/f.ods", test::Writes("new"));
      EXPECT_TRUE(queue.Finish().empty());
      journal->Finish();
    }
    const QString started = c.repoint ? mine : dir.filePath(QStringLiteral("moved"));
    for (int k = 0; k < c.folders; ++k) {
      EXPECT_EQ(test::ReadFile(started + sub(k) + "/f.ods"), "new") << k;
      EXPECT_EQ(test::ReadFile(theirs + sub(k) + "/f.ods"), "old theirs") << k;
    }
    const QString kept = undo::RunFolder(runId) + "/kept";
    EXPECT_EQ(Names(kept).size(), c.folders);
    for (const QString& name : Names(kept)) EXPECT_EQ(test::ReadFile(kept + '/' + name), "old mine");
  }
}

// A folder removed during the run is not made again: its saves fail as the
// folder's failure, which the run stops at, and nothing is left anywhere.
TEST_F(SaveFolderTest, AFolderRemovedMidRunFailsAsTheFolders) {
  SaveQueue queue;
  queue.Replace(mine + QStringLiteral("/0.ods"), test::Writes("0"));
  EXPECT_TRUE(queue.Finish().empty());
  // Within the same batch the folder stays open; it is gone all the same.
  queue.Replace(mine + QStringLiteral("/1.ods"), test::Writes("1"));
  ASSERT_TRUE(QDir(mine).removeRecursively());
  bool folderFailed = false;
  QString words;
  try {
    queue.Replace(mine + QStringLiteral("/2.ods"), test::Writes("2"));
  } catch (const FolderFailure& failure) {
    folderFailed = true;
    words = failure.description();
  }
  EXPECT_TRUE(folderFailed);
  EXPECT_EQ(words, QStringLiteral("The folder \"%1\" does not exist.").arg(mine));
  for (const LateFailure& late : queue.Finish()) EXPECT_EQ(late.folder, QFile::encodeName(mine));
  EXPECT_FALSE(QFileInfo::exists(mine));
}

// As another user meets a folder of root's (root may write anywhere): in a
// child that drops to "nobody".
TEST_F(SaveFolderTest, AFolderOfAnotherUserIsNamedAsNotWritable) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0755), 0);
  const QString expected =
      QStringLiteral("The folder \"%1\" cannot be written: permission denied.").arg(mine);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    try {
      ReplaceDurably(mine + QStringLiteral("/a.ods"), test::Writes("a"));
    } catch (const FolderFailure& failure) {
      ::_exit(failure.description() == expected ? 0 : 3);
    } catch (...) {
      ::_exit(4);
    }
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vm::engine
