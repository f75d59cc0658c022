#include "office/builtin/SaveQueue.h"

#include <QFileInfo>

#include "engine/StaleTemporaries.h"
#include "shell/Failure.h"

namespace vm::office::builtin {

using engine::ForgetFolderListings;

namespace {

// One name for one file, however the caller spelled its path.
QString KeyOf(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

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

void SaveQueue::Replace(const QString& target, const std::function<void(int fd)>& write) {
  const QString key = KeyOf(target);
  {
    std::unique_lock lock(mutex_);
    saveDone_.wait(lock, [&] { return !onTheirWay_.contains(key) && onTheirWay_.size() < depth_; });
    onTheirWay_.insert(key);
    StartFlushers();
  }
  try {
    WrittenFile file = WriteBeside(target, write);
    std::lock_guard lock(mutex_);
    waiting_.push_back(Queued{key, std::move(file)});
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      onTheirWay_.remove(key);
    }
    saveDone_.notify_all();
    throw;
  }
  workReady_.notify_one();
}

void SaveQueue::RunFlusher() {
  for (;;) {
    std::unique_lock lock(mutex_);
    workReady_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    Queued queued = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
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
    lock.unlock();
    saveDone_.notify_all();
  }
}

void SaveQueue::WaitFor(const QString& path) {
  const QString key = KeyOf(path);
  std::unique_lock lock(mutex_);
  saveDone_.wait(lock, [&] { return !onTheirWay_.contains(key); });
}

std::vector<LateSaveFailure> SaveQueue::Finish() {
  std::unique_lock lock(mutex_);
  saveDone_.wait(lock, [&] { return onTheirWay_.isEmpty(); });
  // Whatever a later batch finds beside its targets is worth a new look.
  ForgetFolderListings();
  return std::exchange(failures_, {});
}

}  // namespace vm::office::builtin
