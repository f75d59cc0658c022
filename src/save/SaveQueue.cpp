/*
 * Runs each save's write on the caller's thread in Replace, then hands the written file to one
 * committer thread, started at the first save, that commits waiting files in groups. onTheirWay_
 * holds a target's key from the start of its write until its group is committed. Because of that,
 * a second save to the same target, WaitFor and Finish all block on saveDone_ until then, and
 * depth_ caps how many keys it holds. A caller that blocks counts itself in callersWaiting_, which
 * makes the waiting group due at once. Failures the committer finds collect in failures_ until
 * Finish hands them out.
 */
#include "save/SaveQueue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "save/GroupCommit.h"
#include "engine/EngineFailures.h"
#include "engine/LocalPath.h"
#include "shell/Failure.h"

namespace vm::engine {
namespace {

// One name for one file, however the caller spelled its path.
QString KeyOf(const QString& path) { return LocalPath(path); }

// A positive request is used as given; otherwise a quarter of the soft open-file limit, kept
// within 8 to 1024. A limit of 1024 gives 256, and a limit of 20 gives 5, raised to 8.
std::size_t DepthFor(int asked) {
  if (asked > 0) return std::size_t(asked);
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 32;
  // Leave most of the process's files to the rest of it.
  return std::clamp<std::size_t>(std::size_t(files.rlim_cur / 4), 8, 1024);
}

// A Failure's own description is preferred over the bare what() text.
QString DescriptionOf(const std::exception& caught) {
  if (const auto* failure = dynamic_cast<const Failure*>(&caught)) return failure->description();
  return QString::fromLocal8Bit(caught.what());
}

// A failure of the group told under the path its caller gave.
LateFailure LateFailureOf(const CommitFailure& failed) {
  // A folder failure keeps the folder it names, a run failure sets the last field, and any other
  // exception keeps only its text.
  const QString& target = failed.file->target();
  try {
    std::rethrow_exception(failed.error);
  } catch (const FolderFailure& caught) {
    return {target, caught.description(), caught.folder()};
  } catch (const RunFailure& caught) {
    return {target, caught.description(), {}, true};
  } catch (const std::exception& caught) {
    return {target, DescriptionOf(caught)};
  }
}

}  // namespace

SaveQueue::SaveQueue(int depth) : depth_(DepthFor(depth)) {}

// Finish runs first so every queued save is committed; stopping_ is then set under the lock so the
// woken committer finds nothing waiting and returns before the join.
SaveQueue::~SaveQueue() {
  Finish();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  groupReady_.notify_all();
  if (committer_.joinable()) committer_.join();
}

// Counting the caller and waking the committer makes GroupDue true at once, so a blocked caller
// never sits out kGatherFor.
template <typename Done>
void SaveQueue::WaitUntil(std::unique_lock<std::mutex>& lock, Done done) {
  if (done()) return;
  ++callersWaiting_;
  groupReady_.notify_one();
  saveDone_.wait(lock, done);
  --callersWaiting_;
}

void SaveQueue::Replace(const QString& target, const std::function<void(int fd)>& write,
                        const SourceIdentity& source) {
  const QString key = KeyOf(target);
  {
    std::unique_lock lock(mutex_);
    // The same target waits for its earlier save, so the later content is renamed last; otherwise
    // the caller waits until fewer than depth_ keys are held.
    WaitUntil(lock, [&] {
      return !onTheirWay_.contains(key) && std::size_t(onTheirWay_.size()) < depth_;
    });
    onTheirWay_.insert(key);
    // Started under the lock, so only one committer ever runs.
    if (!committer_.joinable()) committer_ = std::thread([this] { RunCommitter(); });
  }
  bool wake = false;
  try {
    WrittenFile file = WriteBeside(target, write, source);
    const qint64 bytes = file.bytes();
    std::lock_guard lock(mutex_);
    // The first file into an empty queue wakes the committer, which then switches from an untimed
    // wait to one that ends at oldestWaiting_ plus kGatherFor.
    if (waiting_.empty()) {
      oldestWaiting_ = Clock::now();
      wake = true;  // the committer learns when this group is due
    }
    waiting_.push_back(Queued{key, std::move(file)});
    // wasDue limits the byte wake to the save that crosses the threshold. With 6 MiB waiting,
    // adding 3 MiB reaches 9 MiB and wakes the committer; the next save adds no wake.
    const bool wasDue = bytesWaiting_ >= kGroupBytes;
    bytesWaiting_ += bytes;
    wake = wake || waiting_.size() == kGroupAt || (!wasDue && bytesWaiting_ >= kGroupBytes);
  } catch (...) {
    {
      // The key is freed and waiters are woken, since a caller waiting on this target or on depth
      // may now proceed.
      std::lock_guard lock(mutex_);
      onTheirWay_.remove(key);
    }
    saveDone_.notify_all();
    throw;
  }
  if (wake) groupReady_.notify_one();
}

bool SaveQueue::GroupDue(Clock::time_point now) const {
  return !waiting_.empty() &&
         (waiting_.size() >= kGroupAt || bytesWaiting_ >= kGroupBytes || callersWaiting_ > 0 ||
          stopping_ || now - oldestWaiting_ >= kGatherFor);
}

void SaveQueue::RunCommitter() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The loop returns only once stopping_ is set and nothing waits, so every queued save is
    // committed before the thread ends.
    while (!GroupDue(Clock::now())) {
      if (stopping_ && waiting_.empty()) return;
      if (waiting_.empty())
        groupReady_.wait(lock);
      else
        groupReady_.wait_until(lock, oldestWaiting_ + kGatherFor);
    }
    // The group is taken whole and the counters reset under the lock; the lock is then dropped so
    // new saves gather while this group commits.
    std::vector<Queued> group;
    std::vector<QString> keys;
    group.reserve(waiting_.size());
    for (Queued& queued : waiting_) {
      keys.push_back(queued.key);
      group.push_back(std::move(queued));
    }
    waiting_.clear();
    bytesWaiting_ = 0;
    lock.unlock();
    std::vector<LateFailure> failed = CommitGroup(group);
    group.clear();  // what failed is removed before its target is free again
    lock.lock();
    // Keys are freed only after the commit, and failures are appended in the order the group
    // reported them.
    for (const QString& key : keys) onTheirWay_.remove(key);
    for (LateFailure& failure : failed) failures_.push_back(std::move(failure));
    saveDone_.notify_all();
  }
}

std::vector<LateFailure> SaveQueue::CommitGroup(std::vector<Queued>& group) {
  std::vector<WrittenFile*> files;
  files.reserve(group.size());
  for (Queued& queued : group) files.push_back(&queued.file);
  std::vector<LateFailure> failures;
  for (const CommitFailure& failed : CommitTogether(files))
    failures.push_back(LateFailureOf(failed));
  return failures;
}

void SaveQueue::WaitFor(const QString& path) {
  const QString key = KeyOf(path);
  std::unique_lock lock(mutex_);
  WaitUntil(lock, [&] { return !onTheirWay_.contains(key); });
}

std::vector<LateFailure> SaveQueue::Finish() {
  std::unique_lock lock(mutex_);
  // std::exchange hands back the failures gathered so far and leaves the list empty for the next
  // call.
  WaitUntil(lock, [&] { return onTheirWay_.isEmpty(); });
  // Whatever a later batch finds beside its targets is worth a new look.
  ForgetSaveCaches();
  return std::exchange(failures_, {});
}

}  // namespace vm::engine
