#include "office/builtin/DurableReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

#include "shell/Failure.h"

namespace vm::office::builtin {
namespace {

[[noreturn]] void FailWithErrno(const QString& what, int error) {
  throw Failure(QStringLiteral("%1: %2.").arg(what, qt_error_string(error)));
}

QString RandomSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString suffix;
  for (int i = 0; i < 8; ++i)
    suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
  return suffix;
}

// Makes the rename durable too; the file is complete either way, so a folder
// that cannot be flushed is no failure.
void FlushFolder(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write) {
  const QFileInfo info(target);
  const QString folder = info.absolutePath();
  if (!QFileInfo(folder).isDir())
    throw Failure(QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(folder)));
  const QByteArray targetPath = QFile::encodeName(info.absoluteFilePath());
  struct stat existing {};
  const bool exists = ::stat(targetPath.constData(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    throw Failure(QStringLiteral("\"%1\" is a folder, not a file.").arg(QDir::toNativeSeparators(target)));
  if (exists && ::access(targetPath.constData(), W_OK) != 0)
    throw Failure(QStringLiteral("The file \"%1\" is read-only.").arg(QDir::toNativeSeparators(target)));

  // Hidden, beside the target, so that the rename stays within one file system.
  QString base = info.fileName();
  if (QFile::encodeName(base).size() > 200) base = QStringLiteral("vellumark");
  QString temporary;
  QByteArray temporaryPath;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder + QStringLiteral("/.") + base + QLatin1Char('.') + RandomSuffix() +
                QStringLiteral(".tmp");
    temporaryPath = QFile::encodeName(temporary);
    fd = ::open(temporaryPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100))
      FailWithErrno(QStringLiteral("No file can be created in the folder \"%1\"")
                        .arg(QDir::toNativeSeparators(folder)),
                    errno);
  }
  struct stat fresh {};
  ::fstat(fd, &fresh);
  // A replaced file keeps its permissions; a new one gets what the umask allows.
  const mode_t mode = (exists ? existing.st_mode : fresh.st_mode) & 07777;

  try {
    write(fd);
    if (mode != (fresh.st_mode & 07777) && ::fchmod(fd, mode) != 0)
      FailWithErrno(QStringLiteral("The new file's permissions could not be set"), errno);
    if (::fsync(fd) != 0) FailWithErrno(QStringLiteral("The new file could not be flushed to disk"), errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) FailWithErrno(QStringLiteral("The new file could not be written"), errno);
    if (::rename(temporaryPath.constData(), targetPath.constData()) != 0)
      FailWithErrno(QStringLiteral("The new file could not be renamed to \"%1\"")
                        .arg(QDir::toNativeSeparators(target)),
                    errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporaryPath.constData());
    throw;
  }
  FlushFolder(QFile::encodeName(folder));
}

}  // namespace vm::office::builtin
