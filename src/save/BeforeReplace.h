#pragma once
// What must be on disk before any save replaces its target: the undo
// journal's record of the file about to be replaced and of the new file that
// takes its place. The save path tells the guard, through the folder it
// opened and the name it uses, what stands at each target before it writes
// anything, and what the finished new file is before it renames it. It asks
// for a mark before it flushes a group of new files and, after that flush,
// has the guard make everything recorded up to the mark durable, sparing a
// flush of its own where the save path has just flushed the guard's whole
// file system. A guard that fails stops the renames: nothing is replaced that
// the journal does not hold, and no run killed at any moment leaves a result
// that undo would not know as its own.
#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace vm::engine {

class SaveFolder;

class ReplaceGuard {
 public:
  virtual ~ReplaceGuard() = default;
  // Keeps what stands at name in folder now (present: its lstat; null when
  // nothing is there), for target (the absolute path). Throws vm::Failure when
  // it cannot, and then the file must not be saved.
  virtual void Keep(const QString& target, const SaveFolder& folder, const QByteArray& name,
                    const struct stat* present) = 0;
  // The finished new file that is about to take target's place.
  virtual void WillReplace(const QString& target, const struct stat& newFile) = 0;
  virtual std::uint64_t Mark() = 0;
  // Throws vm::Failure when the records cannot be made durable.
  virtual void MakeDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) = 0;
};

// Installs the guard for every save from now on (null: none); returns the
// previous one. The guard must outlive its use.
ReplaceGuard* SetReplaceGuard(ReplaceGuard* guard);

// The save path's calls; without a guard they do nothing.
// True when a guard kept what stands there.
bool KeepBeforeSave(const QString& target, const SaveFolder& folder, const QByteArray& name,
                    const struct stat* present);
// With the new file open as fd, finished but not yet flushed.
void TellGuardWillReplace(const QString& target, int fd);
std::uint64_t MarkBeforeFlush();
void MakeGuardDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems);

}  // namespace vm::engine
