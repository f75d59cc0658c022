// What a save in place checks of its source, moment by moment, and what the
// new file keeps of the old one besides its bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "save/DurableSave.h"
#include "save/SourceIdentity.h"
#include "files/TestFiles.h"
#include "support/Poll.h"
#include "support/Saves.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"

namespace vm::engine {
namespace {

QByteArray Local(const QString& path) { return QFile::encodeName(path); }

struct stat StatOf(const QString& path) {
  struct stat st {};
  ::stat(Local(path).constData(), &st);
  return st;
}

// Rewrites the file at the same size and puts its old times back, as
// time-keeping copy tools do.
void RewriteKeepingTimes(const QString& path, const QByteArray& bytes) {
  const struct stat before = StatOf(path);
  test::WriteFile(path, bytes);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, Local(path).constData(), times, 0);
}

class SourceCheckTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  // The source opened as the built-in engine opens it, and its identity.
  SourceIdentity Open(const QString& path, bool lease = true) {
    const int fd = ::open(Local(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    SourceIdentity identity = lease ? SourceIdentity(Local(path), fd, st)
                                    : SourceIdentity(Local(path), st);
    ::close(fd);
    return identity;
  }
  // An in-place save of path whose source is identity, with what happens
  // right before its rename.
  QString SaveInPlace(const QString& path, const SourceIdentity& identity,
                      std::function<void()> beforeRename = {}) {
    test::BeforeRenameScope hook(
        [&](const QString&) { if (beforeRename) beforeRename(); });
    return test::FailureOf([&] {
      ReplaceDurably(path, test::Writes("ours"), identity);
    });
  }
  QTemporaryDir dir;
};

TEST_F(SourceCheckTest, AWriteUnderWayOrBegunBeforeTheRenameFailsTheSave) {
  const QString path = Path("s.ods");
  test::WriteFile(path, "theirs, first");
  {
    // Another program holds the file open for writing when the save opens it.
    const int writer = ::open(Local(path).constData(), O_WRONLY | O_CLOEXEC);
    const SourceIdentity identity = Open(path);
    const QString why = SaveInPlace(path, identity);
    ::close(writer);
    EXPECT_TRUE(why.contains("changed while it was being saved")) << why.toStdString();
    EXPECT_EQ(test::ReadFile(path), "theirs, first");
  }
  {
    // Another program starts writing between the save's write and its
    // rename: its open waits for the save to let go of the file, and the
    // save stands back.
    const SourceIdentity identity = Open(path);
    ASSERT_TRUE(identity.leased());
    QProcess writer;
    const QString why = SaveInPlace(path, identity, [&] {
      writer.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("printf ', then more' >> \"$0\""), path});
      ASSERT_TRUE(writer.waitForStarted());
      ASSERT_TRUE(test::PollUntil([&] { return !identity.Unchanged(); }, std::chrono::seconds(30)));
    });
    EXPECT_TRUE(why.contains("changed while it was being saved")) << why.toStdString();
    // It may have ended already, which waitForFinished would call a failure.
    EXPECT_TRUE(writer.state() == QProcess::NotRunning || writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(test::ReadFile(path), "theirs, first, then more");
  }
}

TEST_F(SourceCheckTest, ARewriteThatPutsTheOldTimesBackIsSeenWithoutALease) {
  const QString path = Path("s.ods");
  test::WriteFile(path, "theirs 1");
  // Another user's file, say: no lease, the facts alone tell.
  const SourceIdentity identity = Open(path, /*lease=*/false);
  // The undo journal's own second name for the file changes nothing.
  ASSERT_EQ(::link(Local(path).constData(), Local(Path("kept")).constData()), 0);
  identity.LinkedByUs(Local(path));
  EXPECT_TRUE(identity.Unchanged());
  ASSERT_TRUE(test::WaitForFileTimesToPass(path));
  const QString why = SaveInPlace(path, identity, [&] { RewriteKeepingTimes(path, "theirs 2"); });
  EXPECT_TRUE(why.contains("changed while it was being saved")) << why.toStdString();
  EXPECT_EQ(test::ReadFile(path), "theirs 2");
}

TEST(FilePeopleTest, AFileReplacedInPlaceKeepsItsGroupModeAndAttributes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("team.ods");
  test::WriteFile(path, "old");
  ::chmod(Local(path).constData(), 0660);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(Local(path).constData(), 4242, 4343), 0);
  }
  const bool attributes =
      ::setxattr(Local(path).constData(), "user.team", "sales", 5, 0) == 0;
  ReplaceDurably(path, test::Writes("new"));
  EXPECT_EQ(test::ReadFile(path), "new");
  const struct stat now = StatOf(path);
  EXPECT_EQ(now.st_mode & 07777, 0660u);
  if (root) {
    EXPECT_EQ(now.st_uid, 4242u);
    EXPECT_EQ(now.st_gid, 4343u);
  }
  if (!attributes) GTEST_SKIP() << "no user attributes on this file system";
  char value[16] = {};
  EXPECT_EQ(::getxattr(Local(path).constData(), "user.team", value, sizeof value), 5);
  EXPECT_STREQ(value, "sales");
}

}  // namespace
}  // namespace vm::engine
