/*
 * Builds a settings store that fails in one chosen way, for the tests of how settings trouble is
 * reported. The constructor clears the settings, deletes the store's folder and calls Break. Break
 * makes the fault with a path conflict or permission bits, or for a full disk with a small tmpfs
 * mounted on the folder and filled. Where the process cannot make a fault, it sets a skip reason
 * instead. StoredBytes reads what the file still holds, and the destructor unmounts, restores
 * owner permissions and removes the folder.
 */
#include "support/BrokenSettings.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/Settings.h"
#include "support/TestEnvironment.h"

namespace vm::test {
namespace {

// A folder needs ExeOwner as well as read and write before its entries can be reached or deleted.
constexpr QFileDevice::Permissions kOwnerAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Writes until the disk refuses.
void Fill(const QString& folder) {
  QFile filler(folder + QStringLiteral("/filler"));
  if (!filler.open(QIODevice::WriteOnly)) return;
  const QByteArray block(4096, 'x');
  // Writes 4096-byte blocks until a write comes up short or a flush fails, which on the small
  // tmpfs means no room is left.
  while (filler.write(block) == block.size() && filler.flush()) {
  }
}

}  // namespace

// These bytes are written before the file or folder loses permissions, or before the disk fills.
// Text7 is what tests expect to still read back.
const QByteArray kStored = "[Vellumark]\nText1=kept\nText7=stored keywords\n";

const char* NameOf(StoreFault fault) {
  switch (fault) {
    case StoreFault::FolderIsAFile:
      return "folder is a file";
    case StoreFault::FileIsAFolder:
      return "file is a folder";
    case StoreFault::FileReadOnly:
      return "file 0400";
    case StoreFault::FolderReadOnly:
      return "folder 0500";
    case StoreFault::FileUnreadable:
      return "file 0200";
    case StoreFault::DiskFull:
      return "disk full";
  }
  // Reached only for a value outside the enum.
  return "?";
}

BrokenSettingsScope::BrokenSettingsScope(StoreFault fault)
    : fault_(fault), file_(SettingsFilePath()), folder_(QFileInfo(file_).absolutePath()) {
  ClearSettings();
  QDir(folder_).removeRecursively();
  Break();
}

void BrokenSettingsScope::Break() {
  // Root passes file permission checks, so the three permission faults would not fail for it. The
  // path-conflict faults still run in their own cases.
  const bool root = ::geteuid() == 0;
  const bool needsUser = fault_ == StoreFault::FileReadOnly ||
                         fault_ == StoreFault::FolderReadOnly ||
                         fault_ == StoreFault::FileUnreadable;
  if (needsUser && root) {
    skipReason_ = QStringLiteral("root writes through permissions; the path conflicts stand in");
    return;
  }
  switch (fault_) {
    case StoreFault::FolderIsAFile:
      // A plain file at the folder's path keeps the store from making its folder.
      WriteFile(folder_, "not a folder");
      return;
    case StoreFault::FileIsAFolder:
      // mkpath makes a directory where the settings file should be.
      QDir().mkpath(file_);
      return;
    case StoreFault::FileReadOnly:
    case StoreFault::FolderReadOnly:
    case StoreFault::FileUnreadable:
      WriteFile(file_, kStored);
      // The modes match the names: the file is 0400 or 0200, and the folder is 0500.
      if (fault_ == StoreFault::FileReadOnly) QFile::setPermissions(file_, QFileDevice::ReadOwner);
      if (fault_ == StoreFault::FileUnreadable)
        QFile::setPermissions(file_, QFileDevice::WriteOwner);
      if (fault_ == StoreFault::FolderReadOnly)
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      return;
    case StoreFault::DiskFull:
      QDir().mkpath(folder_);
      // Short-circuits past the mount when not root. The 64k size makes filling quick, and mode
      // 0700 keeps the folder usable by its owner.
      if (!root || ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0,
                           "size=64k,mode=0700") != 0) {
        skipReason_ = QStringLiteral("a full disk needs root and the right to mount a tmpfs");
        return;
      }
      // Recorded so the destructor unmounts only what was mounted.
      mounted_ = true;
      WriteFile(file_, kStored);
      Fill(folder_);
      return;
  }
}

// These faults keep a readable file holding kStored. The folder faults and an unreadable file
// leave nothing to read.
bool BrokenSettingsScope::StaysReadable() const {
  return fault_ == StoreFault::FileReadOnly || fault_ == StoreFault::FolderReadOnly ||
         fault_ == StoreFault::DiskFull;
}

QByteArray BrokenSettingsScope::StoredBytes() const {
  // An absent file, or a folder in the file's place, gives an empty result, which callers take as
  // nothing to compare.
  if (!QFileInfo(file_).isFile()) return {};
  const auto permissions = QFile::permissions(file_);
  const auto folderPermissions = QFile::permissions(folder_);
  // Owner access is widened just long enough to read even a 0200 file inside a 0500 folder. Both
  // modes are then put back, so the fault lasts for the rest of the test.
  QFile::setPermissions(folder_, kOwnerAll);
  QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QFile file(file_);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  QFile::setPermissions(file_, permissions);
  QFile::setPermissions(folder_, folderPermissions);
  return bytes;
}

BrokenSettingsScope::~BrokenSettingsScope() {
  // MNT_DETACH unmounts lazily, so a busy mount does not block the cleanup.
  if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
  // Owner permissions are restored first; otherwise a read-only folder could not have its entries
  // removed.
  QFile::setPermissions(folder_, kOwnerAll);
  QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // In the FolderIsAFile case the folder path is a plain file and is removed as one.
  if (QFileInfo(folder_).isDir())
    QDir(folder_).removeRecursively();
  else
    QFile::remove(folder_);
  ResetSettingsRunStateForTest();
}

}  // namespace vm::test
