#include "save/FileAttributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <cerrno>

namespace vm::engine {
namespace {

// Every name the file lists, or none where the file system keeps none.
QByteArray AttributeNames(int fd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return {};
    QByteArray names(qsizetype(size), Qt::Uninitialized);
    const ssize_t got = ::flistxattr(fd, names.data(), size_t(names.size()));
    if (got >= 0) return names.left(got);
    if (errno != ERANGE) return {};  // ERANGE: it grew meanwhile
  }
  return {};
}

void CopyAttribute(int from, int to, const char* name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
    if (size < 0) return;
    QByteArray value(qsizetype(size), Qt::Uninitialized);
    const ssize_t got = ::fgetxattr(from, name, value.data(), size_t(value.size()));
    if (got < 0 && errno == ERANGE) continue;
    if (got >= 0) ::fsetxattr(to, name, value.constData(), size_t(got), 0);
    return;
  }
}

}  // namespace

void CarryAttributes(int from, const struct stat& fromInfo, int to, mode_t mode, gid_t toGroup) {
  // Owner and group first: a change of them clears the set-id bits, which
  // the mode then sets again. A file of the user's own needs none.
  static const uid_t self = ::geteuid();
  if ((fromInfo.st_uid != self || fromInfo.st_gid != toGroup) &&
      ::fchown(to, fromInfo.st_uid, fromInfo.st_gid) != 0)
    (void)::fchown(to, uid_t(-1), fromInfo.st_gid);
  (void)::fchmod(to, mode);
  if (from < 0) return;
  const QByteArray names = AttributeNames(from);
  for (const QByteArray& name : names.split('\0'))
    if (!name.isEmpty()) CopyAttribute(from, to, name.constData());
}

}  // namespace vm::engine
