#include "office/builtin/DurableReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

#include "engine/LocalPath.h"
#include "engine/StaleTemporaries.h"
#include "shell/Failure.h"

namespace vm::office::builtin {

using engine::kTemporarySuffixLength;
using engine::RemoveStaleTemporaries;
using engine::TemporaryBase;
using engine::TemporaryName;

namespace {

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

// Makes the rename durable too; the file is complete either way, so a folder
// that cannot be opened for flushing is no failure.
void FlushFolder(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Creates the hidden file beside the target, locked for as long as it is
// open: the lock tells a later save that the file is not stale.
int CreateTemporary(const QByteArray& folder, const QByteArray& base, QByteArray* path) {
  for (int attempt = 0;; ++attempt) {
    *path = folder + '/' + TemporaryName(base, RandomSuffix());
    const int fd = ::open(path->constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      FailWithErrno(QStringLiteral("No file can be created in the folder \"%1\"")
                        .arg(QDir::toNativeSeparators(QFile::decodeName(folder))),
                    errno);
    }
    ::flock(fd, LOCK_EX);
    return fd;
  }
}

}  // namespace

WrittenFile::WrittenFile(QString target, QByteArray targetPath, QByteArray temporaryPath,
                         QByteArray folderPath, int fd, int mode)
    : target_(std::move(target)),
      targetPath_(std::move(targetPath)),
      temporaryPath_(std::move(temporaryPath)),
      folderPath_(std::move(folderPath)),
      fd_(fd),
      mode_(mode) {}

WrittenFile::WrittenFile(WrittenFile&& other) noexcept
    : target_(std::move(other.target_)),
      targetPath_(std::move(other.targetPath_)),
      temporaryPath_(std::move(other.temporaryPath_)),
      folderPath_(std::move(other.folderPath_)),
      fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_) {}

WrittenFile::~WrittenFile() { Discard(); }

void WrittenFile::Discard() {
  if (fd_ < 0) return;
  ::unlink(temporaryPath_.constData());
  ::close(std::exchange(fd_, -1));
}

void WrittenFile::Commit() {
  try {
    if (mode_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0)
      FailWithErrno(QStringLiteral("The new file's permissions could not be set"), errno);
    if (::fsync(fd_) != 0)
      FailWithErrno(QStringLiteral("The new file \"%1\" could not be flushed to disk")
                        .arg(QDir::toNativeSeparators(target_)),
                    errno);
    // Renamed while still open and locked, so that no other save takes it
    // for a stale one on the way.
    if (::rename(temporaryPath_.constData(), targetPath_.constData()) != 0)
      FailWithErrno(QStringLiteral("The new file could not be renamed to \"%1\"")
                        .arg(QDir::toNativeSeparators(target_)),
                    errno);
  } catch (...) {
    Discard();
    throw;
  }
  // Flushed already: closing cannot lose what was written.
  ::close(std::exchange(fd_, -1));
  FlushFolder(folderPath_);
}

WrittenFile WriteBeside(const QString& target, const std::function<void(int fd)>& write) {
  const QString absolute = engine::LocalPath(target);
  const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash > 0 ? absolute.left(slash) : QStringLiteral("/");
  const QByteArray targetPath = QFile::encodeName(absolute);
  // One look at the target tells most of what a save needs: a target that
  // is there shows that its folder is too, and a regular file is what a
  // stat through a link would see. The rest is asked only where it matters.
  struct stat own {};
  const bool present = ::lstat(targetPath.constData(), &own) == 0;
  if (!present && !QFileInfo(folder).isDir())
    throw Failure(
        QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(folder)));
  struct stat existing = own;
  const bool exists =
      present && (!S_ISLNK(own.st_mode) || ::stat(targetPath.constData(), &existing) == 0);
  if (exists && S_ISDIR(existing.st_mode))
    throw Failure(
        QStringLiteral("\"%1\" is a folder, not a file.").arg(QDir::toNativeSeparators(target)));
  if (exists && !OwnerMayWrite(existing) && ::access(targetPath.constData(), W_OK) != 0)
    throw Failure(
        QStringLiteral("The file \"%1\" is read-only.").arg(QDir::toNativeSeparators(target)));
  // A link is replaced, not written through, and lends nothing of what it
  // points to.
  const bool replacesFile = present && S_ISREG(own.st_mode);

  // Hidden, beside the target, so that the rename stays within one file system.
  const QByteArray folderPath = QFile::encodeName(folder);
  const QByteArray base = TemporaryBase(QFile::encodeName(absolute.mid(slash + 1)));
  RemoveStaleTemporaries(folderPath, base);
  QByteArray temporaryPath;
  const int fd = CreateTemporary(folderPath, base, &temporaryPath);
  // A replaced file keeps its permissions, set when the file is committed;
  // a new one gets what the umask allows.
  const int mode = replacesFile ? static_cast<int>(own.st_mode & 07777) : -1;
  WrittenFile written(target, targetPath, temporaryPath, folderPath, fd, mode);
  write(fd);
  return written;
}

void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write) {
  WriteBeside(target, write).Commit();
}

}  // namespace vm::office::builtin
