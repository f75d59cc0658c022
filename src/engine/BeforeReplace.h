#pragma once
// What must be on disk before any save replaces its target: the undo journal's
// record of the file about to be replaced. The save path asks for a mark before
// it flushes a group of new files and, after that flush, has the guard make
// everything recorded up to the mark durable, sparing a flush of its own where
// the save path has just flushed the guard's whole file system. A guard that
// fails stops the renames: nothing is replaced that the journal does not hold.
// After each rename the guard also learns what now stands at the target, so
// that a run cut short still tells its own results from later changes.
#include <sys/stat.h>
#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <vector>

namespace vm::engine {

class ReplaceGuard {
 public:
  virtual ~ReplaceGuard() = default;
  virtual std::uint64_t Mark() = 0;
  // Throws vm::Failure when the records cannot be made durable.
  virtual void MakeDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) = 0;
  // The new file now at target (as the save was given it). Never throws: the
  // file has taken its place already.
  virtual void Replaced(const QString& target, const struct stat& now) noexcept = 0;
};

// Installs the guard for every save from now on (null: none); returns the
// previous one. The guard must outlive its use.
ReplaceGuard* SetReplaceGuard(ReplaceGuard* guard);

// The save path's two calls around a flush; without a guard they do nothing.
std::uint64_t MarkBeforeFlush();
void MakeGuardDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems);
// After a rename, with the new file still open as fd.
void TellGuardReplaced(const QString& target, int fd);

}  // namespace vm::engine
