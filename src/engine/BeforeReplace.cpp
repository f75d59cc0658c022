/*
 * Keeps the one process-wide guard in an atomic pointer and passes the save path's calls on to it.
 * Each call loads the pointer afresh, so a guard swapped in mid-run is used from the next call,
 * and without one the mark is 0.
 */
#include "engine/BeforeReplace.h"

#include <atomic>
#include <utility>

namespace vm::engine {
namespace {
std::atomic<ReplaceGuard*> installed{nullptr};
}  // namespace

ReplaceGuard* SetReplaceGuard(ReplaceGuard* guard) { return installed.exchange(guard); }

std::uint64_t MarkBeforeFlush() {
  ReplaceGuard* guard = installed.load();
  return guard ? guard->Mark() : 0;
}

void MakeGuardDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) {
  if (ReplaceGuard* guard = installed.load()) guard->MakeDurable(mark, flushedFileSystems);
}

void TellGuardReplaced(const QString& target, int fd) {
  ReplaceGuard* guard = installed.load();
  struct stat now {};
  // When fstat on fd fails, the guard is not told, just as when none is installed.
  if (guard && ::fstat(fd, &now) == 0) guard->Replaced(target, now);
}

}  // namespace vm::engine
