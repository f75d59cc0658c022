// How the office's saves reach the disk: through a private temporary file that
// is flushed and renamed into place. Against the real office, and as root on a
// small tmpfs where a full or read-only disk is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>

#include "OdfFiles.h"
#include "TestOffice.h"
#include "engines/office/LockFiles.h"
#include "save/SourceIdentity.h"
#include "engines/office/SafeStore.h"
#include "files/TestFiles.h"
#include "shell/Failure.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

using test::FailureOf;

// Lists every entry, hidden ones included, into a set so that comparisons ignore order.
std::set<QString> Names(const QString& folder) {
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  return {names.begin(), names.end()};
}

// A tmpfs of the given size at a folder of its own, as root only.
class SmallDisk {
 public:
  // Mounts only as root and only when the temporary folder exists. Otherwise mounted() stays false
  // and callers skip.
  explicit SmallDisk(const char* size) {
    if (::geteuid() != 0 || !folder_.isValid()) return;
    // mode=0755 sets the permissions of the mounted root, in place of the temporary folder's own.
    const QByteArray options = QByteArray("size=") + size + ",mode=0755";
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0,
                       options.constData()) == 0;
  }
  ~SmallDisk() {
    // Runs in the destructor body, before folder_ is destroyed, so the QTemporaryDir then removes
    // the plain folder under the detached mount.
    if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  QString path() const { return folder_.path(); }
  // Remounts the same tmpfs read-only: files keep their content and only writes fail afterwards.
  bool MakeReadOnly() {
    return ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs",
                   MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  QTemporaryDir folder_;
  bool mounted_ = false;
};

// ---- the store without the office: what is left when the writer fails ----

class SafeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString Path(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
  QTemporaryDir folder;
};

TEST_F(SafeStoreTest, AFailedStoreLeavesTheOldOutputAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(const QString& temporary)> store;
  };
  // Filled by the second case, so every later iteration also checks that its partial file and lock
  // are gone.
  QStringList staged;  // what the office left where it stored
  // Each case plays the office's writer, given the temporary path, and fails in its own way: by
  // throwing, or by leaving no proper regular file behind.
  const Case cases[] = {
      {"fails at once",
       [](const QString&) { throw Failure(QStringLiteral("office error 0x11b")); }},
      {"fails after a partial write and a lock file",
       [&](const QString& temporary) {
         test::WriteFile(temporary, "PK\3\4 half");
         test::WriteFile(engines::office::LockFilePath(temporary), "lock");
         staged << temporary << engines::office::LockFilePath(temporary);
         throw Failure(QStringLiteral("office error 0xc10"));
       }},
      {"writes nothing and reports success", [](const QString&) {}},
      {"leaves a link instead of a file",
       [&](const QString& temporary) {
         QFile::remove(temporary);
         QFile::link(Path(QStringLiteral("old.ods")), temporary);
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    // old.ods is rewritten and the folder listed again for each case, so a case is judged only by
    // what it leaves.
    test::WriteFile(Path(QStringLiteral("old.ods")), "the old output");
    const std::set<QString> before = Names(folder.path());
    const QString description = FailureOf([&] {
      // The empty identity means no source is compared, so only the store's own outcome decides.
      engines::office::StoreThroughTemporary(Path(QStringLiteral("old.ods")), {}, row.store);
    });
    EXPECT_FALSE(description.isEmpty());
    // The description must not leak the temporary file's name.
    EXPECT_FALSE(description.contains(QStringLiteral(".tmp"))) << qPrintable(description);
    EXPECT_EQ(test::ReadFile(Path(QStringLiteral("old.ods"))), "the old output");
    // The folder holds exactly what it held before: no temporary, lock or half-written file.
    EXPECT_EQ(Names(folder.path()), before);
    for (const QString& left : staged) EXPECT_FALSE(QFileInfo::exists(left)) << qPrintable(left);
  }
}

// The office loaded the file in place; another program rewrote it while the
// office stored (keeping its size and putting its old time back): the
// office's result does not replace what the other program wrote.
TEST_F(SafeStoreTest, ASourceRewrittenWhileTheOfficeStoresIsNotReplaced) {
  const QString source = Path(QStringLiteral("in.ods"));
  test::WriteFile(source, "the user's 1");
  struct stat loaded {};
  ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &loaded), 0);
  // The identity is taken from the path and its stat at load time.
  const engine::SourceIdentity identity(QFile::encodeName(source), loaded);
  // Waits until the clock has moved past the file's times, so the restored times below really are
  // older than a fresh write would give.
  ASSERT_TRUE(test::WaitForFileTimesToPass(source));
  const QString description = FailureOf([&] {
    engines::office::StoreThroughTemporary(source, identity, [&](const QString& staged) {
      test::WriteFile(staged, "the office's result");
      // Both contents are 12 bytes, and the next lines put the old access and modification times
      // back, so neither size nor modification time shows the rewrite.
      test::WriteFile(source, "the user's 2");
      const timespec times[2] = {loaded.st_atim, loaded.st_mtim};
      ::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0);
    });
  });
  // The store refuses with the changed-while-saved words for the base name and keeps the other
  // program's content.
  EXPECT_EQ(description, engine::ChangedWhileSavedText(QStringLiteral("in.ods")));
  EXPECT_EQ(test::ReadFile(source), "the user's 2");
}

// A run killed while the office stored leaves its temporary file; the next
// save of that output removes it, but never one that a running save holds.
TEST_F(SafeStoreTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
  // Left-over temporaries are named after their output: a dot, the output name, a random part and
  // ".tmp".
  const QString stale = Path(QStringLiteral(".out.ods.AbCd1234.tmp"));
  const QString busy = Path(QStringLiteral(".out.ods.Busy5678.tmp"));
  const QString otherOutputs = Path(QStringLiteral(".other.ods.AbCd1234.tmp"));
  for (const QString& path : {stale, busy, otherOutputs}) test::WriteFile(path, "PK\3\4 half");
  // An exclusive flock marks the busy file as held by a running save. The lock lasts until the
  // descriptor is closed after the store.
  const int held = ::open(QFile::encodeName(busy).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  engines::office::StoreThroughTemporary(Path(QStringLiteral("out.ods")), {},
                                         [](const QString& staged) { test::WriteFile(staged, "new"); });
  ::close(held);
  // Only the unlocked leftover of out.ods is gone. Another output's leftover and the locked one
  // stay.
  EXPECT_EQ(Names(folder.path()),
            (std::set<QString>{".other.ods.AbCd1234.tmp", ".out.ods.Busy5678.tmp", "out.ods"}));
}

TEST_F(SafeStoreTest, TheResultTakesTheOutputsModeButNeverALinksTargets) {
  const QString victim = Path(QStringLiteral("victim.txt"));
  struct Case {
    const char* what;
    mode_t umask;
    std::function<void(const QString& target)> before;
    mode_t expected;
  };
  // A new output gets 0666 less the umask: 022 gives 0644, 027 gives 0640, 002 gives 0664. A
  // replaced file keeps its own mode whatever the umask. A replaced link counts as new, so its
  // target's 0666 is not taken.
  const Case cases[] = {
      {"new, umask 022", 022, [](const QString&) {}, 0644},
      {"new, umask 027", 027, [](const QString&) {}, 0640},
      {"new, umask 002", 002, [](const QString&) {}, 0664},
      {"replacing a 0604 file", 022,
       [](const QString& target) {
         test::WriteFile(target, "old");
         QFile::setPermissions(
             target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
       },
       0604},
      {"replacing a link to a 0666 file", 022,
       [&](const QString& target) {
         test::WriteFile(victim, "the victim's");
         ::chmod(QFile::encodeName(victim).constData(), 0666);
         QFile::link(victim, target);
       },
       0644},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const QString target = Path(QStringLiteral("out.ods"));
    // Each case starts from nothing; the victim exists only in the link case.
    QFile::remove(target);
    QFile::remove(victim);
    row.before(target);
    test::UmaskScope umask(row.umask);
    engines::office::StoreThroughTemporary(target, {}, [&](const QString& staged) {
      // Private while the office writes, and nowhere near the output.
      EXPECT_EQ(test::ModeOf(QFileInfo(staged).path()), 0700u);
      EXPECT_NE(QFileInfo(staged).path(), folder.path());
      test::WriteFile(staged, "new content");
    });
    // The link was replaced, not written through, so the target is now a regular file.
    EXPECT_TRUE(test::IsRegularFile(target));
    EXPECT_EQ(test::ModeOf(target), row.expected);
    EXPECT_EQ(test::ReadFile(target), "new content");
    // Only the link case has a victim, and it must keep its content.
    if (QFileInfo::exists(victim)) {
      EXPECT_EQ(test::ReadFile(victim), "the victim's");
    }
  }
}

// ---- through the real office ----

class OfficeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work.isValid());
    source = work.path() + QStringLiteral("/source.ods");
    // Each test gets a fresh source carrying kMadeMeta.
    test::MakeSpreadsheet(source, test::kMadeMeta);
  }
  // Opens the source, saves it to target the way the run does, closes it.
  QString SaveTo(const QString& target) {
    // Opens the source anew for every save and closes it even when SaveAs fails, because FailureOf
    // catches the failure.
    std::unique_ptr<engine::Document> document = test::TestOffice().Open(source);
    const QString description = FailureOf([&] { document->SaveAs(target); });
    document->Close();
    return description;
  }
  static bool IsSpreadsheet(const QString& path) {
    const auto saved = test::ReadOdf(path);
    // A readable package, the spreadsheet media type (not the template one) and a parsed meta.xml
    // count as a complete output.
    return saved && saved->mimetype == test::kSpreadsheetType && saved->meta;
  }
  QTemporaryDir work;
  QString source;
};

TEST_F(OfficeSaveTest, ALinkAtTheOutputIsReplacedAndItsTargetLeftAlone) {
  const QString output = work.path() + QStringLiteral("/shared");
  ASSERT_TRUE(QDir().mkpath(output));
  const QString victim = work.path() + QStringLiteral("/victims-own.txt");
  const QString planted = output + QStringLiteral("/report.ods");
  test::WriteFile(victim, "the victim's own file");
  // A symlink at the output's name points at a file outside the folder.
  ASSERT_TRUE(QFile::link(victim, planted));

  EXPECT_EQ(SaveTo(planted), QString());
  EXPECT_EQ(test::ReadFile(victim), "the victim's own file");
  EXPECT_TRUE(test::IsRegularFile(planted));
  EXPECT_TRUE(IsSpreadsheet(planted));
  // Only the output remains in the folder: no temporary or lock file.
  EXPECT_EQ(Names(output), std::set<QString>{QStringLiteral("report.ods")});
}

TEST_F(OfficeSaveTest, ALongestNameWorks) {
  // 251 + 4 = 255 bytes, the usual Linux limit for one name; it is checked in encoded bytes
  // because the limit counts bytes.
  const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".ods");
  ASSERT_EQ(QFile::encodeName(name).size(), 255);
  const QString target = work.path() + QStringLiteral("/out/") + name;
  ASSERT_TRUE(QDir().mkpath(work.path() + QStringLiteral("/out")));
  EXPECT_EQ(SaveTo(target), QString());
  EXPECT_TRUE(IsSpreadsheet(target));
  // The longest name is the only entry afterwards.
  EXPECT_EQ(Names(work.path() + QStringLiteral("/out")), std::set<QString>{name});
}

TEST_F(OfficeSaveTest, AFullDiskLeavesOnlyCompleteOutputsAndSaysSo) {
  SmallDisk disk("300k");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  QStringList saved;
  QString description;
  // Saves out0.ods, out1.ods and so on into 300 KiB until one fails or 200 are done; saved keeps
  // only the names that succeeded.
  for (int i = 0; i < 200 && description.isEmpty(); ++i) {
    const QString target = disk.path() + QStringLiteral("/out%1.ods").arg(i);
    description = SaveTo(target);
    if (description.isEmpty()) saved << QFileInfo(target).fileName();
  }
  // At least one save must fit before the disk fills.
  ASSERT_FALSE(saved.isEmpty());
  const QString failedTarget = disk.path() + QStringLiteral("/out%1.ods").arg(saved.size());
  EXPECT_EQ(description,
            QStringLiteral("No space left on the disk: nothing more can be saved in the folder "
                           "\"%1\".")
                .arg(QDir::toNativeSeparators(disk.path())));
  // Replacing an output on the full disk keeps the old one whole.
  const QString first = disk.path() + QLatin1Char('/') + saved.first();
  const QByteArray before = test::ReadFile(first);
  // A 300 KiB filler on a 300 KiB disk takes whatever space is left, so replacing the first output
  // has no room.
  test::WriteFile(disk.path() + QStringLiteral("/filler"), QByteArray(300 * 1024, 'x'));
  EXPECT_TRUE(SaveTo(first).startsWith(QStringLiteral("No space left on the disk")));
  // The failed replacement kept the old bytes.
  EXPECT_EQ(test::ReadFile(first), before);
  QFile::remove(disk.path() + QStringLiteral("/filler"));
  std::set<QString> expected(saved.begin(), saved.end());
  // Once the filler is gone, only the saved outputs remain: the failed saves left no partial file
  // or temporary.
  EXPECT_EQ(Names(disk.path()), expected);
  for (const QString& name : saved)
    EXPECT_TRUE(IsSpreadsheet(disk.path() + QLatin1Char('/') + name)) << qPrintable(name);
}

TEST_F(OfficeSaveTest, AFolderThatTurnsReadOnlyKeepsItsOutputsAndSaysSo) {
  SmallDisk disk("4m");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const QString target = disk.path() + QStringLiteral("/out.ods");
  // The first save, on a writable disk, must succeed, so the later failures come from the remount.
  ASSERT_EQ(SaveTo(target), QString());
  const QByteArray before = test::ReadFile(target);
  ASSERT_TRUE(disk.MakeReadOnly());
  // Replacing the existing output and making a new one must both fail with the same read-only
  // words.
  for (const QString& name : {QStringLiteral("out.ods"), QStringLiteral("new.ods")}) {
    SCOPED_TRACE(qPrintable(name));
    EXPECT_EQ(SaveTo(disk.path() + QLatin1Char('/') + name),
              QStringLiteral("The folder \"%1\" cannot be written: the disk is read-only.")
                  .arg(QDir::toNativeSeparators(disk.path())));
  }
  EXPECT_EQ(test::ReadFile(target), before);
  // The refused saves left no new entry, and out.ods keeps its bytes.
  EXPECT_EQ(Names(disk.path()), std::set<QString>{QStringLiteral("out.ods")});
}

}  // namespace
}  // namespace vm
