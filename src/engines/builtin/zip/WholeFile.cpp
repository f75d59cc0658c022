/*
 * Opens a path as a regular file, keeping what fstat said and a SourceIdentity for later save
 * checks, and reads a file whole under a size limit. ReadWholeFile opens through OpenRegularFile,
 * reads through ReadUpTo and closes the descriptor on every path before it returns or throws.
 * Every Failure names the file by its last path component only.
 */
#include "engines/builtin/zip/WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "engine/LocalPath.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

[[noreturn]] void Fail(const QString& path, const QString& why) {
  throw Failure(QStringLiteral("The file \"%1\" %2.").arg(QFileInfo(path).fileName(), why));
}

}  // namespace

OpenedFile OpenRegularFile(const QString& path) {
  const QByteArray local = QFile::encodeName(engine::LocalPath(path));
  // Not blocking: a named pipe in the list must not hang the run. O_NONBLOCK
  // stays: it means nothing for a regular file.
  const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(path, QStringLiteral("cannot be opened: %1").arg(qt_error_string(errno)));
  // Zeroed, so that when fstat fails S_ISDIR sees mode 0 and the message says "is not a regular
  // file".
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    Fail(path, S_ISDIR(info.st_mode) ? QStringLiteral("is a folder")
                                     : QStringLiteral("is not a regular file"));
  }
  // The descriptor stays open and is the caller's to close.
  return {fd, info, engine::SourceIdentity(local, fd, info)};
}

// Allocates size bytes up front and retries reads interrupted by a signal. It stops at end of
// file, so a file that shrank yields fewer bytes, and it never reads more than size, even from a
// file that grew.
std::optional<QByteArray> ReadUpTo(int fd, qint64 size) {
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

WholeFile ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge) {
  OpenedFile file = OpenRegularFile(path);
  // Checked against fstat's size before anything is allocated.
  if (file.info.st_size > limit) {
    ::close(file.fd);
    Fail(path, tooLarge);
  }
  std::optional<QByteArray> bytes = ReadUpTo(file.fd, file.info.st_size);
  // Saved before close, which may change errno.
  const int error = errno;
  ::close(file.fd);
  if (!bytes) Fail(path, QStringLiteral("cannot be read: %1").arg(qt_error_string(error)));
  return {*std::move(bytes), std::move(file.source)};
}

}  // namespace vm::engines::builtin
