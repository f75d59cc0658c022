#pragma once
// What a source file was when it was opened: a save that copies from it, or
// replaces it, checks before it takes effect that the file is still that one.
// Another program that rewrote, truncated or replaced the source meanwhile
// would otherwise leave a mixture of two files behind, or lose its own work.
//
// Times alone cannot tell a write that is still going on: the kernel stamps
// the file when a write begins, and a long one goes on changing the data
// after that. Where the system allows it (the user's own file on a local
// disk) the identity therefore holds a read lease on the file: taking it
// fails while any program has the file open for writing, and any program
// that opens it for writing later breaks it. Elsewhere the facts alone are
// compared, the change time strictly: no program can set that one back.
#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

#include "save/FileIdentity.h"

namespace vm::engine {

class SourceIdentity {
 public:
  // No source to check (a package made in memory).
  SourceIdentity() = default;
  // The file at path as fstat saw it when it was opened.
  SourceIdentity(QByteArray path, const struct stat& opened);
  // The same, and a lease is taken through fd (open for reading) where the
  // system allows one; the identity keeps its own handle for that.
  SourceIdentity(QByteArray path, int fd, const struct stat& opened);

  // The path still names the same file, of the same size, neither written
  // nor changed otherwise since it was opened, and no program has had it
  // open for writing meanwhile (where a lease tells).
  bool Unchanged() const;
  // Throws vm::Failure saying that the file changed, when it did.
  void CheckUnchanged() const;
  // The undo journal has just given target a second name: when that is the
  // source and it is otherwise as it was, the change time that the link set
  // is the one to check against from now on.
  void LinkedByUs(const QByteArray& target) const;
  // A save of ours has just replaced the file at target: when that is the
  // source, the new file is the one later saves check against (they still
  // read what was opened). Shared by every copy of this identity.
  void Replaced(const QByteArray& target) const;

  // Whether a lease watches the source (tests).
  bool leased() const;

 private:
  // The file, and when anything about it last changed: compared strictly,
  // as no program can set that time back.
  struct Facts {
    FileIdentity file;
    timespec changed{};
  };
  struct Shared;
  static Facts FactsOf(const struct stat& info);

  QByteArray path_;
  std::shared_ptr<Shared> shared_;
};

// "The file "name" changed while it was being saved; nothing was written."
QString ChangedWhileSavedText(const QString& fileName);

}  // namespace vm::engine
