#include "engines/office/SafeStore.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <optional>

#include "engine/DurableSave.h"
#include "engines/office/LockFiles.h"
#include "shell/Failure.h"

namespace vm::engines::office {
namespace {

// Below this much free space at the moment a save failed, the disk was full.
constexpr qint64 kNearlyFull = 64 * 1024;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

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

}  // namespace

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
  const QSet<QString> officeFilesBefore = OfficeTemporaries(folder);
  // The same hidden file as every save makes: ours alone from its first byte,
  // never through a link; the office writes into it by its name.
  std::optional<engine::WrittenFile> written;
  try {
    written.emplace(engine::WriteBeside(target, [](int) {}));
  } catch (const Failure& failure) {
    const QString why = WhyNotWritable(target, 0, request.expectedBytes);
    throw Failure(why.isEmpty() ? failure.description() : why);
  }
  const QString temporary = QFile::decodeName(written->temporaryPath());
  try {
    store(temporary);
    // The office may have put another file in its place: the result must be
    // a document of ours before it takes the output's place.
    written->TakeUpAgain();
    written->Commit();
  } catch (const Failure& failure) {
    // The office gives codes, not causes: ask the file system while the
    // partial files still take their space.
    const qint64 freeAtFailure = FreeBytes(folder);
    written.reset();
    RemoveLeftovers(temporary, folder, officeFilesBefore);
    QString why = WhyNotWritable(target, 0, request.expectedBytes);
    if (why.isEmpty() && freeAtFailure >= 0 && freeAtFailure < kNearlyFull)
      why = WhyNotWritable(target, ENOSPC, 0);
    if (!why.isEmpty()) throw Failure(why);
    QString description = failure.description();
    description.replace(QFileInfo(temporary).fileName(), info.fileName());
    throw Failure(description);
  } catch (...) {
    written.reset();
    RemoveLeftovers(temporary, folder, officeFilesBefore);
    throw;
  }
}

}  // namespace vm::engines::office
