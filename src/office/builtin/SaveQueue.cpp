#include "office/builtin/SaveQueue.h"

#include "engine/LocalPath.h"
#include "engine/StaleTemporaries.h"
#include "shell/Failure.h"

namespace vm::office::builtin {

using engine::ForgetFolderListings;

namespace {

// One name for one file, however the caller spelled its path.
QString KeyOf(const QString& path) { return engine::LocalPath(path); }

}  // namespace

SaveQueue::SaveQueue(int flushers, int depth) : flusherCount_(flushers), depth_(depth) {}

SaveQueue::~SaveQueue() {
  Finish();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& flusher : flushers_) flusher.join();
}

void SaveQueue::StartFlushers() {
  if (!flushers_.empty()) return;
  for (int i = 0; i < flusherCount_; ++i) flushers_.emplace_back([this] { RunFlusher(); });
}

template <typename Done>
void SaveQueue::WaitUntil(std::unique_lock<std::mutex>& lock, Done done) {
  if (done()) return;
  ++callersWaiting_;
  Release(Clock::now());
  workReady_.notify_all();
  saveDone_.wait(lock, done);
  --callersWaiting_;
}

void SaveQueue::Replace(const QString& target, const std::function<void(int fd)>& write) {
  const QString key = KeyOf(target);
  {
    std::unique_lock lock(mutex_);
    WaitUntil(lock, [&] { return !onTheirWay_.contains(key) && onTheirWay_.size() < depth_; });
    onTheirWay_.insert(key);
    StartFlushers();
  }
  bool wake = false;
  try {
    const Clock::time_point started = Clock::now();
    WrittenFile file = WriteBeside(target, write);
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // A file that took long to write is large: its flush starts at once.
    const Clock::time_point due = now - started >= kLargeWrite ? now : started + kWakeAfter;
    // A save gets a flusher to keep its time unless one keeps it already,
    // as one does as long as saves keep coming.
    wake = !timekeeper_;
    lastSave_ = now;
    waiting_.push_back(Queued{key, std::move(file), due});
    wake = Release(now) || wake;
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      onTheirWay_.remove(key);
    }
    saveDone_.notify_all();
    throw;
  }
  if (wake) workReady_.notify_one();
}

bool SaveQueue::Release(Clock::time_point now) {
  if (released_ == waiting_.size()) return false;
  const bool due = waiting_.size() - released_ >= kWakeAt || now >= waiting_[released_].due ||
                   now >= waiting_.back().due || callersWaiting_ > 0 || stopping_;
  if (due) released_ = waiting_.size();
  return due;
}

void SaveQueue::RunFlusher() {
  std::unique_lock lock(mutex_);
  for (;;) {
    for (Clock::time_point now = Clock::now(); released_ == 0 && !Release(now);
         now = Clock::now()) {
      if (stopping_ && waiting_.empty()) return;
      if (!timekeeper_ && (!waiting_.empty() || now - lastSave_ < kWakeAfter)) {
        // Keeps the time of the oldest save, or while saves keep coming, of
        // the next one, so that the caller need not wake anyone for it.
        timekeeper_ = true;
        const Clock::time_point due = waiting_.empty() ? now + kWakeAfter : waiting_.front().due;
        workReady_.wait_until(lock, due);
        timekeeper_ = false;
      } else {
        workReady_.wait(lock);
      }
    }
    Queued queued = std::move(waiting_.front());
    waiting_.pop_front();
    --released_;
    // The next flusher takes the next save of the group, so that their
    // flushes run at once and the file system can commit them together.
    const bool more = released_ > 0;
    lock.unlock();
    if (more) workReady_.notify_one();
    QString failure;
    try {
      queued.file.Commit();
    } catch (const Failure& caught) {
      failure = caught.description();
    } catch (const std::exception& caught) {
      failure = QString::fromLocal8Bit(caught.what());
    }
    lock.lock();
    onTheirWay_.remove(queued.key);
    if (!failure.isNull()) failures_.push_back({queued.file.target(), failure});
    saveDone_.notify_all();
  }
}

void SaveQueue::WaitFor(const QString& path) {
  const QString key = KeyOf(path);
  std::unique_lock lock(mutex_);
  WaitUntil(lock, [&] { return !onTheirWay_.contains(key); });
}

std::vector<LateSaveFailure> SaveQueue::Finish() {
  std::unique_lock lock(mutex_);
  WaitUntil(lock, [&] { return onTheirWay_.isEmpty(); });
  // Whatever a later batch finds beside its targets is worth a new look.
  ForgetFolderListings();
  return std::exchange(failures_, {});
}

}  // namespace vm::office::builtin
