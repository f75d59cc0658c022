/*
 * Holds at most one process-wide ReplaceGuard and passes each save step to it: keep, will-replace,
 * mark and make-durable. Without a guard, each call does nothing, returning false or 0. The
 * pointer is atomic, so a save on another thread reads either the old guard or the new one.
 */
#include "save/BeforeReplace.h"

#include <atomic>
#include <cerrno>
#include <utility>

#include "shell/Failure.h"

namespace vm::engine {
namespace {
std::atomic<ReplaceGuard*> installed{nullptr};
}  // namespace

// The previous guard is returned so the caller can put it back.
ReplaceGuard* SetReplaceGuard(ReplaceGuard* guard) { return installed.exchange(guard); }

bool KeepBeforeSave(const QString& target, const SaveFolder& folder, const QByteArray& name,
                    const struct stat* present) {
  ReplaceGuard* guard = installed.load();
  if (guard) guard->Keep(target, folder, name, present);
  // The result tells the caller whether a guard kept the file.
  return guard != nullptr;
}

void TellGuardWillReplace(const QString& target, int fd) {
  ReplaceGuard* guard = installed.load();
  if (!guard) return;
  // fstat on the descriptor describes the new file as written, not the target path.
  struct stat now {};
  if (::fstat(fd, &now) != 0)
    throw Failure(QStringLiteral("The new file cannot be examined: %1.").arg(qt_error_string(errno)));
  guard->WillReplace(target, now);
}

std::uint64_t MarkBeforeFlush() {
  ReplaceGuard* guard = installed.load();
  // With no guard, the mark is 0.
  return guard ? guard->Mark() : 0;
}

void MakeGuardDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) {
  if (ReplaceGuard* guard = installed.load()) guard->MakeDurable(mark, flushedFileSystems);
}

}  // namespace vm::engine
