#include "office/uno/SafeStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>

#include "engine/StaleTemporaries.h"
#include "office/uno/LockFiles.h"
#include "shell/Failure.h"

namespace vm::office {
namespace {

// Below this much free space at the moment a save failed, the disk was full.
constexpr qint64 kNearlyFull = 64 * 1024;

// A failure of a system call, with its error code for WhyNotWritable.
struct SystemFailure {
  QString what;
  int error;
};

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// Named after its target, as the built-in engine names its own, so that one
// left by a killed run is found and removed the next time that target is
// written.
QString RandomName(const QByteArray& base) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray suffix;
  for (int i = 0; i < engine::kTemporarySuffixLength; ++i)
    suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
  return QFile::decodeName(engine::TemporaryName(base, suffix));
}

qint64 FreeBytes(const QString& folder) {
  struct statvfs disk {};
  if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return -1;
  return static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
}

// The office's own temporary files in folder ("lu" and letters, ".tmp").
QSet<QString> OfficeTemporaries(const QString& folder) {
  const QStringList names = QDir(folder).entryList({QStringLiteral("lu*.tmp")},
                                                   QDir::Files | QDir::Hidden | QDir::System);
  return {names.begin(), names.end()};
}

// What the office left beside our temporary file: its lock file, and the
// temporary files of its own that appeared while it stored and are ours.
void RemoveLeftovers(const QString& temporary, const QString& folder,
                     const QSet<QString>& officeFilesBefore) {
  ::unlink(QFile::encodeName(temporary).constData());
  ::unlink(QFile::encodeName(LockFilePath(temporary)).constData());
  for (const QString& name : OfficeTemporaries(folder)) {
    if (officeFilesBefore.contains(name)) continue;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid())
      ::unlink(path.constData());
  }
}

// Our temporary file, held locked (lock) while it is in use so that no other
// run takes it for a stale one.
QString CreateTemporary(const QString& folder, const QByteArray& base, int* lock) {
  for (int attempt = 0;; ++attempt) {
    const QString path = folder + QLatin1Char('/') + RandomName(base);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      *lock = fd;
      return path;
    }
    if (errno != EEXIST || attempt > 100)
      throw SystemFailure{
          QStringLiteral("No file can be created in the folder \"%1\"").arg(Native(folder)), errno};
  }
}

// The office's result, checked to be the regular file of ours it should be,
// gets the output's mode, goes to disk, and takes the output's place.
void Commit(const QString& temporary, const QString& target, mode_t mode) {
  const QByteArray from = QFile::encodeName(temporary);
  const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw SystemFailure{QStringLiteral("The office's result cannot be opened"), errno};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      info.st_size == 0) {
    ::close(fd);
    throw SystemFailure{QStringLiteral("The office left no document"), 0};
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw SystemFailure{QStringLiteral("The new file could not be flushed to disk"), error};
  }
  if (::close(fd) != 0)
    throw SystemFailure{QStringLiteral("The new file could not be written"), errno};
  if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
    throw SystemFailure{
        QStringLiteral("The new file could not be renamed to \"%1\"").arg(Native(target)), errno};
}

// Makes the rename durable too; the file is complete either way.
void FlushFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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

[[noreturn]] void Fail(const QString& target, const SystemFailure& failure, qint64 expectedBytes) {
  const QString why = WhyNotWritable(target, failure.error, expectedBytes);
  if (!why.isEmpty()) throw Failure(why);
  throw Failure(failure.error
                    ? QStringLiteral("%1: %2.").arg(failure.what, qt_error_string(failure.error))
                    : failure.what + QLatin1Char('.'));
}

}  // namespace

mode_t NewFileMode() { return 0666 & ~ProcessUmask(); }

QString WhyNotWritable(const QString& target, int error, qint64 expectedBytes) {
  const QString folder = QFileInfo(target).absolutePath();
  const QByteArray encoded = QFile::encodeName(folder);
  const QString notWritable = QStringLiteral("The folder \"%1\" cannot be written: %2.");
  const QString noSpace = QStringLiteral("No space left on the disk: \"%1\" cannot be saved.");
  const QString readOnlyDisk = QStringLiteral("the disk is read-only");
  const QString permissionDenied = QStringLiteral("permission denied");
  if (!QFileInfo(folder).isDir())
    return QStringLiteral("The folder \"%1\" does not exist (any more).").arg(Native(folder));
  switch (error) {
    case ENOSPC:
      return noSpace.arg(Native(target));
    case EDQUOT:
      return QStringLiteral("Your disk quota is used up: \"%1\" cannot be saved.")
          .arg(Native(target));
    case EROFS:
      return notWritable.arg(Native(folder), readOnlyDisk);
    case EACCES:
    case EPERM:
      return notWritable.arg(Native(folder), permissionDenied);
    case ENAMETOOLONG:
      return QStringLiteral("The name \"%1\" is too long for the file system.")
          .arg(QFileInfo(target).fileName());
    default:
      break;
  }
  struct statvfs disk {};
  if (::statvfs(encoded.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
    return notWritable.arg(Native(folder), readOnlyDisk);
  if (::access(encoded.constData(), W_OK | X_OK) != 0)
    return notWritable.arg(Native(folder), permissionDenied);
  const qint64 free = FreeBytes(folder);
  if (free >= 0 && free < std::max(expectedBytes, kNearlyFull)) return noSpace.arg(Native(target));
  return {};
}

void StoreThroughTemporary(const StoreRequest& request,
                           const std::function<void(const QString& temporaryPath)>& store) {
  const QFileInfo info(request.target);
  const QString target = info.absoluteFilePath();
  const QString folder = info.absolutePath();
  // An output folder removed during a run is made again, as the office's own
  // store would.
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
    throw Failure(
        QStringLiteral("The folder \"%1\" does not exist and cannot be made.").arg(Native(folder)));
  struct stat existing {};
  const bool exists = ::lstat(QFile::encodeName(target).constData(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    throw Failure(QStringLiteral("\"%1\" is a folder, not a file.").arg(Native(target)));
  // A replaced file keeps its mode, but never through a link: a link's target
  // is someone else's file.
  const bool replacesFile = exists && S_ISREG(existing.st_mode);
  if (replacesFile && ::access(QFile::encodeName(target).constData(), W_OK) != 0) {
    if (errno != EACCES)
      Fail(target, {QStringLiteral("\"%1\" cannot be written").arg(Native(target)), errno}, 0);
    throw Failure(QStringLiteral("The file \"%1\" is read-only.").arg(Native(target)));
  }
  const mode_t mode = replacesFile ? existing.st_mode & 07777 : NewFileMode();

  const QByteArray base = engine::TemporaryBase(QFile::encodeName(info.fileName()));
  engine::RemoveStaleTemporaries(QFile::encodeName(folder), base);
  const QSet<QString> officeFilesBefore = OfficeTemporaries(folder);
  QString temporary;
  int lock = -1;
  try {
    temporary = CreateTemporary(folder, base, &lock);
  } catch (const SystemFailure& failure) {
    Fail(target, failure, request.expectedBytes);
  }
  // Released when the file is in place or gone, whichever way this ends.
  const std::unique_ptr<int, void (*)(int*)> unlock(&lock, [](int* fd) { ::close(*fd); });
  try {
    store(temporary);
    Commit(temporary, target, mode);
  } catch (const SystemFailure& failure) {
    RemoveLeftovers(temporary, folder, officeFilesBefore);
    Fail(target, failure, request.expectedBytes);
  } catch (const Failure& failure) {
    // The office gives codes, not causes: ask the file system while the
    // partial files still take their space.
    const qint64 freeAtFailure = FreeBytes(folder);
    RemoveLeftovers(temporary, folder, officeFilesBefore);
    QString why = WhyNotWritable(target, 0, request.expectedBytes);
    if (why.isEmpty() && freeAtFailure >= 0 && freeAtFailure < kNearlyFull)
      why = WhyNotWritable(target, ENOSPC, 0);
    if (!why.isEmpty()) throw Failure(why);
    QString description = failure.description();
    description.replace(QFileInfo(temporary).fileName(), info.fileName());
    throw Failure(description);
  } catch (...) {
    RemoveLeftovers(temporary, folder, officeFilesBefore);
    throw;
  }
  FlushFolder(folder);
}

}  // namespace vm::office
