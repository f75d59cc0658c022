/*
 * Reads a whole regular file into memory. Folders, pipes, devices and files over the caller's
 * limit are refused with messages in the form "The file "name" ...". The buffer is sized from the
 * same fstat that records the file's SourceIdentity, so a later save compares against the file as
 * it was read.
 */
#include "engines/builtin/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "engine/LocalPath.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {

WholeFile ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge) {
  const QString name = QFileInfo(path).fileName();
  const auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, why));
  };
  const QByteArray local = QFile::encodeName(engine::LocalPath(path));
  // Not blocking: a named pipe in the list must not hang the run.
  const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail(QStringLiteral("cannot be opened: %1").arg(qt_error_string(errno)));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail(S_ISDIR(info.st_mode) ? QStringLiteral("is a folder")
                               : QStringLiteral("is not a regular file"));
  }
  if (info.st_size > limit) {
    ::close(fd);
    fail(tooLarge);
  }
  // Sized from st_size and filled in place; the identity comes from this same fstat, not from a
  // second lookup.
  WholeFile file{QByteArray(static_cast<qsizetype>(info.st_size), Qt::Uninitialized),
                 engine::SourceIdentity(local, info)};
  qsizetype done = 0;
  while (done < file.bytes.size()) {
    const ssize_t got =
        ::read(fd, file.bytes.data() + done, static_cast<size_t>(file.bytes.size() - done));
    // A read cut short by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      fail(QStringLiteral("cannot be read: %1").arg(qt_error_string(error)));
    }
    // End of file before st_size bytes, as when the file shrank after fstat: the loop stops, and
    // the truncate below drops the unread tail.
    if (got == 0) break;
    done += got;
  }
  ::close(fd);
  file.bytes.truncate(done);
  return file;
}

}  // namespace vm::engines::builtin
