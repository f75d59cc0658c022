#pragma once
// What must be on disk before any save replaces its target: the undo journal's
// record of the file about to be replaced. The save path asks for a mark before
// it flushes a group of new files and, after that flush, has the guard make
// everything recorded up to the mark durable, sparing a flush of its own where
// the save path has just flushed the guard's whole file system. A guard that
// fails stops the renames: nothing is replaced that the journal does not hold.
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace vm::engine {

class ReplaceGuard {
 public:
  virtual ~ReplaceGuard() = default;
  virtual std::uint64_t Mark() = 0;
  // Throws vm::Failure when the records cannot be made durable.
  virtual void MakeDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) = 0;
};

// Installs the guard for every save from now on (null: none); returns the
// previous one. The guard must outlive its use.
ReplaceGuard* SetReplaceGuard(ReplaceGuard* guard);

// The save path's two calls around a flush; without a guard they do nothing.
std::uint64_t MarkBeforeFlush();
void MakeGuardDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems);

}  // namespace vm::engine
