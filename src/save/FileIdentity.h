#pragma once
// What tells one file from another, and a file from itself rewritten: where
// it lies (device and inode), how large it is and when its data was last
// written. The source check and the undo journal ask the same question with
// the same facts, so that an option that keeps a file's times cannot make one
// of them see a change the other misses.
#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace vm::engine {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;  // since the epoch
  bool operator==(const FileIdentity&) const = default;
  // No device and no inode: no file (the undo journal's "absent").
  bool absent() const { return device == 0 && inode == 0; }
};

FileIdentity IdentityOf(const struct stat& info);
// The file at path now, not following a link; none when nothing is there.
std::optional<FileIdentity> IdentityAt(const QByteArray& path);

}  // namespace vm::engine
