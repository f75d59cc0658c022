#pragma once
// Durable saves that do not wait for the disk one by one. The new content is
// written on the caller's thread, in order; a few flushers then flush each
// file, rename it into place and flush its folder. Flushes that run at once
// let the file system commit them together, which costs a fraction of one
// flush after another. Each target is still the old file, absent, or the
// complete new one at any moment.
#include <QSet>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "office/builtin/DurableReplace.h"

namespace vm::office::builtin {

// A save that failed after its content had been written: flushing or
// renaming it.
struct LateSaveFailure {
  QString target;
  QString description;
};

class SaveQueue {
 public:
  // At most depth saves wait for the disk at once (each holds an open file);
  // a save beyond that waits for a place, so memory and open files stay
  // bounded however many and however large the files are.
  explicit SaveQueue(int flushers = 8, int depth = 32);
  ~SaveQueue();  // every save queued is finished first
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;

  // WriteBeside on this thread, then the rest off it. Throws vm::Failure for
  // what fails before that. A save to a target that is still on its way
  // waits for it first, so that the last save of a target is the one that
  // stays. Safe to call from several threads.
  void Replace(const QString& target, const std::function<void(int fd)>& write);
  // Blocks while a save to path is on its way (before path is read again).
  void WaitFor(const QString& path);
  // Blocks until every save so far is on disk and tells which failed since
  // the last call, in the order they failed.
  std::vector<LateSaveFailure> Finish();

 private:
  using Clock = std::chrono::steady_clock;
  struct Queued {
    QString key;
    WrittenFile file;
    Clock::time_point due;  // when it is to be flushed at the latest
  };
  void StartFlushers();
  // Waits on saveDone_ until done; the flushers take what waits meanwhile.
  template <typename Done>
  void WaitUntil(std::unique_lock<std::mutex>& lock, Done done);

  // Waking a flusher is a system call, as dear as a small save's writing on
  // a fast disk, so saves are flushed in groups: when this many wait, when
  // the oldest has waited kWakeAfter (one idle flusher keeps the time, so no
  // save waits longer however long the caller pauses, and while saves keep
  // coming the caller wakes no one for it), or when a caller waits. A save
  // whose writing took kLargeWrite or longer is due at once. A group once
  // released is flushed whole, each flusher that takes a save waking the
  // next while more are released, so the caller wakes one flusher per group.
  static constexpr std::size_t kWakeAt = 16;
  static constexpr std::chrono::milliseconds kWakeAfter{20};
  static constexpr std::chrono::microseconds kLargeWrite{250};
  // With the mutex held: releases every waiting save when they are due, and
  // tells whether it did.
  bool Release(Clock::time_point now);
  void RunFlusher();

  const int flusherCount_;
  const int depth_;
  std::mutex mutex_;
  // Apart, so that a new save wakes one flusher, not every thread that waits.
  std::condition_variable workReady_;  // flushers wait here
  std::condition_variable saveDone_;   // callers wait here
  std::deque<Queued> waiting_;
  std::size_t released_ = 0;  // the first released_ of waiting_ are to be flushed now
  QSet<QString> onTheirWay_;  // targets being written or waiting for the disk
  std::vector<LateSaveFailure> failures_;
  std::vector<std::thread> flushers_;
  int callersWaiting_ = 0;
  bool timekeeper_ = false;  // an idle flusher waits for the oldest save's time
  Clock::time_point lastSave_;
  bool stopping_ = false;
};

}  // namespace vm::office::builtin
