#include "engine/SaveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <mutex>

#include "engine/EngineFailures.h"

namespace vm::engine {
namespace {

// Below this much free space the disk counts as full: a failed write may
// have left no more than that.
constexpr qint64 kNearlyFull = 64 * 1024;
// So many folders stay open at most; a run into a deep tree reopens the
// least used ones.
constexpr qsizetype kMostOpen = 128;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

struct Opened {
  std::shared_ptr<const SaveFolder> folder;
  quint64 lastUse = 0;
};

std::mutex foldersMutex;
QHash<QByteArray, Opened> opened;
quint64 uses = 0;

void ForgetLeastUsed() {
  auto least = std::min_element(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) {
    return a.lastUse < b.lastUse;
  });
  if (least != opened.end()) opened.erase(least);
}

QString GoneText(const QByteArray& path) {
  return QStringLiteral("The folder \"%1\" does not exist.").arg(Native(QFile::decodeName(path)));
}

std::shared_ptr<const SaveFolder> Open(const QByteArray& path) {
  // Follows a link the user gave, this once.
  int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool canFlush = true;
  if (fd < 0 && errno == EACCES) {
    // A folder one may write but not list still takes new files.
    fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    canFlush = false;
  }
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) throw FolderFailure(GoneText(path), path);
    throw FolderFailure(QStringLiteral("No file can be created in the folder \"%1\": %2.")
                            .arg(Native(QFile::decodeName(path)), qt_error_string(error)),
                        path);
  }
  return std::make_shared<SaveFolder>(path, fd, canFlush);
}

}  // namespace

SaveFolder::SaveFolder(QByteArray path, int fd, bool canFlush)
    : path_(std::move(path)), fd_(fd), canFlush_(canFlush) {}

SaveFolder::~SaveFolder() { ::close(fd_); }

QString SaveFolder::name() const { return Native(QFile::decodeName(path_)); }

void SaveFolder::Flush() const {
  if (canFlush_) ::fsync(fd_);
}

QString SaveFolder::Trouble(qint64 needed) const {
  struct stat info {};
  // A removed folder keeps its open handle, and no name in it.
  if (::fstat(fd_, &info) != 0 || info.st_nlink == 0) return GoneText(path_);
  const QString notWritable = QStringLiteral("The folder \"%1\" cannot be written: %2.");
  struct statvfs disk {};
  const bool known = ::fstatvfs(fd_, &disk) == 0;
  if (known && (disk.f_flag & ST_RDONLY))
    return notWritable.arg(name(), QStringLiteral("the disk is read-only"));
  if (::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
    return notWritable.arg(name(), QStringLiteral("permission denied"));
  if (known) {
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    if (free < std::max(needed, kNearlyFull))
      return QStringLiteral("No space left on the disk: nothing more can be saved in the folder "
                            "\"%1\".")
          .arg(name());
  }
  return {};
}

std::shared_ptr<const SaveFolder> OpenSaveFolder(const QByteArray& path) {
  std::lock_guard lock(foldersMutex);
  auto found = opened.find(path);
  if (found == opened.end()) {
    if (opened.size() >= kMostOpen) ForgetLeastUsed();
    found = opened.insert(path, Opened{Open(path), 0});
  }
  found->lastUse = ++uses;
  return found->folder;
}

void ForgetSaveFolders() {
  std::lock_guard lock(foldersMutex);
  opened.clear();
}

}  // namespace vm::engine
