/*
 * Builds a file's identity (device, inode, size and data-modification time in nanoseconds) from a
 * stat result, or from an lstat of a path.
 */
#include "save/FileIdentity.h"

namespace vm::engine {

FileIdentity IdentityOf(const struct stat& info) {
  // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005.
  return FileIdentity{info.st_dev, info.st_ino, qint64(info.st_size),
                      qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<FileIdentity> IdentityAt(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

}  // namespace vm::engine
