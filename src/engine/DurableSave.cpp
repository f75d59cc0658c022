#include "engine/DurableSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <mutex>

#include "engine/BeforeReplace.h"
#include "engine/LocalPath.h"
#include "engine/StaleTemporaries.h"
#include "shell/Failure.h"

namespace vm::engine {
namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void FailWithErrno(const QString& what, int error) {
  throw Failure(QStringLiteral("%1: %2.").arg(what, qt_error_string(error)));
}

QByteArray RandomSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray suffix(kTemporarySuffixLength, Qt::Uninitialized);
  for (char& letter : suffix)
    letter = letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
  return suffix;
}

// A file whose owner this is and whose owner may write it is no read-only
// file: the question then needs no system call.
bool OwnerMayWrite(const struct stat& file) {
  static const uid_t self = ::geteuid();  // the program never changes who it runs as
  return file.st_uid == self && (file.st_mode & S_IWUSR);
}

mode_t ProcessUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return static_cast<mode_t>(mask);
    }
  }
  const mode_t mask = ::umask(022);  // older kernels: read it by setting it
  ::umask(mask);
  return mask;
}

// Why no file can be made in folder: it is gone, or the system says why.
[[noreturn]] void FailToCreate(const QByteArray& folder, int error) {
  const QString name = QFile::decodeName(folder);
  struct stat info {};
  if (error == ENOENT || (::stat(folder.constData(), &info) == 0 && !S_ISDIR(info.st_mode)) ||
      error == ENOTDIR)
    throw Failure(QStringLiteral("The folder \"%1\" does not exist.").arg(Native(name)));
  FailWithErrno(QStringLiteral("No file can be created in the folder \"%1\"").arg(Native(name)),
                error);
}

// Creates the hidden file beside the target: ours alone, never through a
// link, and locked for as long as it is open, which tells a later save that
// the file is not stale.
int CreateTemporary(const QByteArray& folder, const QByteArray& base, QByteArray* path) {
  for (int attempt = 0;; ++attempt) {
    *path = folder + '/' + TemporaryName(base, RandomSuffix());
    const int fd =
        ::open(path->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      FailToCreate(folder, errno);
    }
    ::flock(fd, LOCK_EX);
    return fd;
  }
}

std::mutex umaskMutex;
int umaskRead = -1;

}  // namespace

void ForgetSaveCaches() {
  ForgetFolderListings();
  ForgetResolvedFolders();
  std::lock_guard lock(umaskMutex);
  umaskRead = -1;
}

mode_t NewFileMode() {
  std::lock_guard lock(umaskMutex);
  if (umaskRead < 0) umaskRead = static_cast<int>(ProcessUmask());
  return 0666 & ~static_cast<mode_t>(umaskRead);
}

void FlushFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

WrittenFile::WrittenFile(QString target, QByteArray targetPath, QByteArray temporaryPath,
                         QByteArray folderPath, int fd, mode_t mode)
    : target_(std::move(target)),
      targetPath_(std::move(targetPath)),
      temporaryPath_(std::move(temporaryPath)),
      folderPath_(std::move(folderPath)),
      fd_(fd),
      mode_(mode) {}

void WrittenFile::NoteWritten() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return;
  device_ = info.st_dev;
  bytes_ = info.st_size;
}

WrittenFile::WrittenFile(WrittenFile&& other) noexcept
    : target_(std::move(other.target_)),
      targetPath_(std::move(other.targetPath_)),
      temporaryPath_(std::move(other.temporaryPath_)),
      folderPath_(std::move(other.folderPath_)),
      fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_),
      device_(other.device_),
      bytes_(other.bytes_) {}

WrittenFile::~WrittenFile() { Discard(); }

void WrittenFile::Discard() {
  if (fd_ < 0) return;
  ::unlink(temporaryPath_.constData());
  ::close(std::exchange(fd_, -1));
}

void WrittenFile::TakeUpAgain() {
  const int fd = ::open(temporaryPath_.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) FailWithErrno(QStringLiteral("The new file cannot be opened"), errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      info.st_size == 0) {
    ::close(fd);
    throw Failure(QStringLiteral("The office left no document."));
  }
  struct stat held {};
  if (::fstat(fd_, &held) == 0 && held.st_dev == info.st_dev && held.st_ino == info.st_ino) {
    ::close(fd);  // still the file made for it, held and locked already
    return;
  }
  // Locked like the first, so that no other save takes it for a stale one.
  ::flock(fd, LOCK_EX | LOCK_NB);
  ::close(std::exchange(fd_, fd));
  device_ = info.st_dev;
  bytes_ = info.st_size;
}

void WrittenFile::SetFinalMode() {
  if (mode_ != 0600 && ::fchmod(fd_, mode_) != 0)
    FailWithErrno(QStringLiteral("The new file's permissions could not be set"), errno);
}

void WrittenFile::Flush() {
  if (::fdatasync(fd_) != 0)
    FailWithErrno(
        QStringLiteral("The new file \"%1\" could not be flushed to disk").arg(Native(target_)),
        errno);
}

void WrittenFile::Rename() {
  // Renamed while still open and locked, so that no other save takes it for
  // a stale one on the way.
  if (::rename(temporaryPath_.constData(), targetPath_.constData()) != 0)
    FailWithErrno(
        QStringLiteral("The new file could not be renamed to \"%1\"").arg(Native(target_)), errno);
  // Flushed already: closing cannot lose what was written.
  ::close(std::exchange(fd_, -1));
}

void WrittenFile::Commit() {
  try {
    SetFinalMode();
    const std::uint64_t mark = MarkBeforeFlush();
    Flush();
    MakeGuardDurable(mark, {});
    Rename();
  } catch (...) {
    Discard();
    throw;
  }
  FlushFolder(folderPath_);
}

WrittenFile WriteBeside(const QString& target, const std::function<void(int fd)>& write) {
  const QString absolute = LocalPath(target);
  const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
  const QByteArray targetPath = QFile::encodeName(absolute);
  const QByteArray folderPath = QFile::encodeName(slash > 0 ? absolute.left(slash) : "/");
  // One look at the target tells most of what a save needs; whether its
  // folder is there shows when the new file is made.
  struct stat own {};
  const bool present = ::lstat(targetPath.constData(), &own) == 0;
  struct stat existing = own;
  const bool exists =
      present && (!S_ISLNK(own.st_mode) || ::stat(targetPath.constData(), &existing) == 0);
  if (exists && S_ISDIR(existing.st_mode))
    throw Failure(QStringLiteral("\"%1\" is a folder, not a file.").arg(Native(target)));
  if (exists && !OwnerMayWrite(existing) && ::access(targetPath.constData(), W_OK) != 0)
    throw Failure(QStringLiteral("The file \"%1\" is read-only.").arg(Native(target)));
  // A link is replaced, not written through, and lends nothing of what it
  // points to.
  const bool replacesFile = present && S_ISREG(own.st_mode);
  const mode_t mode = replacesFile ? own.st_mode & 07777 : NewFileMode();

  // Hidden, beside the target, so that the rename stays within one file system.
  const QByteArray base = TemporaryBase(QFile::encodeName(absolute.mid(slash + 1)));
  RemoveStaleTemporaries(folderPath, base);
  QByteArray temporaryPath;
  const int fd = CreateTemporary(folderPath, base, &temporaryPath);
  WrittenFile written(target, targetPath, temporaryPath, folderPath, fd, mode);
  write(fd);
  written.NoteWritten();
  return written;
}

void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write) {
  WriteBeside(target, write).Commit();
}

}  // namespace vm::engine
