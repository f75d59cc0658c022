#include "save/SaveQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "save/BeforeReplace.h"
#include "save/DurableSave.h"
#include "files/TestFiles.h"
#include "shell/Failure.h"
#include "support/Poll.h"
#include "support/Saves.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"

namespace vm::engine {
namespace {

class SaveQueueTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Listing() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  // Writes the new content, then puts a folder with content where target
  // is, so that the rename fails after the write.
  static std::function<void(int)> WritesThenBlocks(const QString& target) {
    return [target](int fd) {
      test::Writes("lost")(fd);
      QDir().mkpath(target + QStringLiteral("/inside"));
    };
  }
  QTemporaryDir dir;
};

// Many saves, some to one target: after Finish each is in place, the last
// save of a target is the one that stays, and nothing else is left.
TEST_F(SaveQueueTest, FinishLeavesEverySaveInPlaceAndTheLastOfATarget) {
  {
    SaveQueue queue(3);
    for (int i = 0; i < 40; ++i)
      queue.Replace(Path(QStringLiteral("%1.ods").arg(i % 10)), test::Writes(QByteArray::number(i)));
    EXPECT_TRUE(queue.Finish().empty());
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(test::ReadFile(Path(QStringLiteral("%1.ods").arg(i))), QByteArray::number(30 + i));
    EXPECT_EQ(Listing().size(), 10);
  }
}

// What must be durable before a save replaces its target (the undo
// journal) is asked for once per group, after the group is flushed and before
// any rename; when it cannot be made durable no target of the group is
// replaced, in a group or a single save.
TEST_F(SaveQueueTest, NothingIsReplacedThatTheGuardCannotMakeDurable) {
  struct Guard final : ReplaceGuard {
    std::uint64_t marks = 0;
    int calls = 0;
    bool fail = false;
    std::uint64_t Mark() override { return ++marks; }
    void MakeDurable(std::uint64_t mark, const std::vector<dev_t>&) override {
      ++calls;
      EXPECT_LE(mark, marks);
      if (fail) throw Failure(QStringLiteral("journal full"));
    }
    void Keep(const QString& target, const SaveFolder&, const QByteArray&,
              const struct stat*) override {
      kept << target;
    }
    void WillReplace(const QString& target, const struct stat& now) override {
      replaced << target;
      EXPECT_EQ(now.st_nlink, 1u);  // the new file under its temporary name
      // Told before the rename, while the old file still stands.
      EXPECT_NE(test::ReadFile(target), "new") << target.toStdString();
    }
    QStringList kept;      // every target, before anything is written
    QStringList replaced;  // every new file, before its rename, with the target as it lies
  } guard;
  ReplaceGuard* const previous = SetReplaceGuard(&guard);
  for (const bool fail : {false, true}) {
    guard.fail = fail;
    guard.calls = 0;
    guard.kept.clear();
    guard.replaced.clear();
    for (int i = 0; i < 5; ++i) test::WriteFile(Path(QStringLiteral("%1.ods").arg(i)), "old");
    {
      SaveQueue queue;
      for (int i = 0; i < 5; ++i)
        queue.Replace(Path(QStringLiteral("%1.ods").arg(i)), test::Writes("new"));
      const std::vector<LateFailure> failures = queue.Finish();
      EXPECT_EQ(failures.size(), fail ? 5u : 0u);
    }
    EXPECT_GE(guard.calls, 1);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(test::ReadFile(Path(QStringLiteral("%1.ods").arg(i))), fail ? "old" : "new") << i;
    EXPECT_EQ(test::FailureOf([&] { ReplaceDurably(Path("single.ods"), test::Writes("one")); }).isEmpty(),
              !fail);
    EXPECT_EQ(QFile::exists(Path("single.ods")), !fail);
    QStringList expected;
    for (const char* name : {"0.ods", "1.ods", "2.ods", "3.ods", "4.ods", "single.ods"})
      expected << Path(QString::fromUtf8(name));
    guard.kept.sort();
    guard.replaced.sort();
    EXPECT_EQ(guard.kept, expected);
    EXPECT_EQ(guard.replaced, expected);
    QFile::remove(Path("single.ods"));
    EXPECT_EQ(Listing().size(), 5);  // no temporary file left behind
  }
  SetReplaceGuard(previous);
}

// Saves are flushed in groups, but saves that no more follow (the caller
// shows a box, or pauses between files) still reach their targets on their
// own, without Finish.
TEST_F(SaveQueueTest, SavesReachTheirTargetsWhileTheCallerPauses) {
  SaveQueue queue;
  queue.Replace(Path("first.ods"), test::Writes("first"));
  ASSERT_TRUE(queue.Finish().empty());
  const QStringList names = {"a.ods", "b.ods", "c.ods"};
  for (const QString& name : names) queue.Replace(Path(name), test::Writes(name.toUtf8()));
  EXPECT_TRUE(test::PollUntil(
      [&] {
        return std::all_of(names.begin(), names.end(), [&](const QString& name) {
          return test::ReadFile(Path(name)) == name.toUtf8();
        });
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(Listing(), (QStringList{"a.ods", "b.ods", "c.ods", "first.ods"}));
}

// A rename that fails after the content was written comes back from Finish
// with the target's name, and no temporary file stays.
TEST_F(SaveQueueTest, ALateFailureNamesItsFile) {
  SaveQueue queue;
  queue.Replace(Path("fine.ods"), test::Writes("fine"));
  const QString blocked = Path("blocked.ods");
  queue.Replace(blocked, WritesThenBlocks(blocked));
  const std::vector<LateFailure> failures = queue.Finish();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].targetPath, blocked);
  EXPECT_TRUE(failures[0].description.contains("blocked.ods"))
      << failures[0].description.toStdString();
  EXPECT_EQ(Listing(), QStringList{"fine.ods"});
  EXPECT_TRUE(queue.Finish().empty()) << "a failure is told once";
}

// What a failing write leaves: nothing new, the old target, and the queue
// free for the next save of it.
TEST_F(SaveQueueTest, AFailingWriteThrowsAtOnceAndKeepsTheOldFile) {
  test::WriteFile(Path("out.ods"), "old");
  SaveQueue queue;
  EXPECT_THROW(
      queue.Replace(Path("out.ods"), [](int) { throw Failure(QStringLiteral("disk full.")); }),
      Failure);
  EXPECT_EQ(test::ReadFile(Path("out.ods")), "old");
  queue.Replace(Path("out.ods"), test::Writes("new"));
  queue.WaitFor(Path("out.ods"));
  EXPECT_EQ(test::ReadFile(Path("out.ods")), "new");
  EXPECT_EQ(Listing(), QStringList{"out.ods"});
}

// The mode a new file gets: a regular file lends its own, a link nothing.
TEST_F(SaveQueueTest, ANewFileTakesItsModeFromARegularFileOnly) {
  test::UmaskScope usual(022);
  test::WriteFile(Path("private.ods"), "x");
  ::chmod(QFile::encodeName(Path("private.ods")).constData(), 0640);
  test::WriteFile(Path("open.ods"), "x");
  ::chmod(QFile::encodeName(Path("open.ods")).constData(), 0666);
  QFile::link(Path("open.ods"), Path("link.ods"));
  struct Case {
    const char* target;
    mode_t mode;
  };
  for (const Case& c : {Case{"new.ods", 0644}, Case{"private.ods", 0640}, Case{"link.ods", 0644}}) {
    ReplaceDurably(Path(c.target), test::Writes("saved"));
    EXPECT_EQ(test::ModeOf(Path(c.target)), c.mode) << c.target;
  }
  EXPECT_EQ(test::ReadFile(Path("open.ods")), "x") << "the link's target is left alone";
  EXPECT_EQ(test::ModeOf(Path("open.ods")), 0666u);
}

// Hidden files beside a target: ours that nobody holds go when the target is
// written; one that a running save holds, other targets' and other names stay.
TEST_F(SaveQueueTest, AStaleTemporaryFileGoesWhenItsTargetIsWritten) {
  for (const char* name :
       {".out.ods.Ab3dEf7h.tmp", ".out.ods.Zz9yYx8w.tmp", ".other.ods.Ab3dEf7h.tmp", ".out.ods.tmp",
        ".out.ods.short.tmp", "out.ods.Ab3dEf7h.tmp"})
    test::WriteFile(Path(name), "left");
  const int held = ::open(QFile::encodeName(Path(".out.ods.Zz9yYx8w.tmp")).constData(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  SaveQueue queue;
  queue.Replace(Path("out.ods"), test::Writes("new"));
  EXPECT_TRUE(queue.Finish().empty());
  ::close(held);
  EXPECT_EQ(Listing(),
            (QStringList{".other.ods.Ab3dEf7h.tmp", ".out.ods.Zz9yYx8w.tmp", ".out.ods.short.tmp",
                         ".out.ods.tmp", "out.ods", "out.ods.Ab3dEf7h.tmp"}));
}

// A late failure comes back under the target exactly as the caller spelled
// it, however roundabout: callers look their files up by it.
TEST_F(SaveQueueTest, ALateFailureComesBackUnderTheCallersSpelling) {
  QDir(dir.path()).mkpath(QStringLiteral("sub"));
  SaveQueue queue;
  const QString spelled = dir.path() + QStringLiteral("//sub/../sub/./late.ods");
  queue.Replace(spelled, WritesThenBlocks(Path(QStringLiteral("sub/late.ods"))));
  const std::vector<LateFailure> failures = queue.Finish();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].targetPath, spelled);
}

// The new content is never readable by more people than the target will be:
// the hidden file is the user's alone while it is written, and takes the
// target's own mode, or the usual one, before it is renamed.
TEST_F(SaveQueueTest, TheNewFileIsPrivateWhileItIsWritten) {
  test::UmaskScope usual(022);
  struct Case {
    const char* target;
    int existingMode;  // -1: no file there yet
    mode_t finalMode;
  };
  for (const Case& c : {Case{"secret.ods", 0600, 0600}, Case{"shared.ods", 0644, 0644},
                        Case{"fresh.ods", -1, 0644}, Case{"group.ods", 0660, 0660}}) {
    if (c.existingMode >= 0) {
      test::WriteFile(Path(c.target), "old");
      ::chmod(QFile::encodeName(Path(c.target)).constData(), mode_t(c.existingMode));
    }
    mode_t whileWritten = 0;
    SaveQueue queue;
    queue.Replace(Path(c.target), [&](int fd) {
      struct stat info {};
      ::fstat(fd, &info);
      whileWritten = info.st_mode & 07777;
      test::Writes("new")(fd);
    });
    EXPECT_TRUE(queue.Finish().empty());
    EXPECT_EQ(whileWritten, 0600u) << c.target;
    EXPECT_EQ(test::ModeOf(Path(c.target)), c.finalMode) << c.target;
    EXPECT_EQ(test::ReadFile(Path(c.target)), "new") << c.target;
  }
}

}  // namespace
}  // namespace vm::engine
