#pragma once
// What a source file was when it was opened: a save that copies from it, or
// replaces it, checks before it takes effect that the file is still that one.
// Another program that rewrote, truncated or replaced the source meanwhile
// would otherwise leave a mixture of two files behind, or lose its own work.
#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

namespace vm::engine {

class SourceIdentity {
 public:
  // No source to check (a package made in memory).
  SourceIdentity() = default;
  // The file at path as fstat saw it when it was opened.
  SourceIdentity(QByteArray path, const struct stat& opened);

  // The path still names the same file, of the same size, neither written
  // nor changed otherwise since it was opened.
  bool Unchanged() const;
  // Throws vm::Failure saying that the file changed, when it did.
  void CheckUnchanged() const;
  // A save of ours has just replaced the file at target: when that is the
  // source, the new file is the one later saves check against (they still
  // read what was opened). Shared by every copy of this identity.
  void Replaced(const QByteArray& target) const;

 private:
  struct Facts {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    nlink_t links = 0;
  };
  static Facts FactsOf(const struct stat& info);

  QByteArray path_;
  std::shared_ptr<Facts> facts_;
  std::shared_ptr<std::mutex> mutex_;
};

// "The file "name" changed while it was being saved; nothing was written."
QString ChangedWhileSavedText(const QString& fileName);

}  // namespace vm::engine
