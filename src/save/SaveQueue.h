#pragma once
// Durable saves committed in groups. The new content is written on the
// caller's thread; one committer then takes every save that waits, makes the
// whole group durable with one flush of its file system, renames each into
// place and flushes each folder once. While it does, the next group gathers.
// Each target is still the old file, absent, or the complete new one at any
// moment: nothing is renamed before the group is on disk.
#include <QSet>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "save/DurableSave.h"
#include "engine/Engine.h"

namespace vm::engine {

class SaveQueue {
 public:
  // At most depth saves wait for the disk at once (each holds an open file);
  // a save beyond that waits for a place, so memory and open files stay
  // bounded however many and however large the files are. 0: as many as the
  // process may open files for, up to 1024.
  explicit SaveQueue(int depth = 0);
  ~SaveQueue();  // every save queued is finished first
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;

  // WriteBeside on this thread, then the rest off it. Throws vm::Failure for
  // what fails before that. A save to a target that is still on its way
  // waits for it first, so that the last save of a target is the one that
  // stays. Safe to call from several threads.
  // A source, when given, must be unchanged when written and when renamed.
  void Replace(const QString& target, const std::function<void(int fd)>& write,
               const SourceIdentity& source = {});
  // Blocks while a save to path is on its way (before path is read again).
  void WaitFor(const QString& path);
  // Blocks until every save so far is on disk and tells which failed since
  // the last call, in the order they failed, each under the path its caller
  // gave.
  std::vector<LateFailure> Finish();

 private:
  using Clock = std::chrono::steady_clock;
  struct Queued {
    QString key;
    WrittenFile file;
  };
  // A group waits until this many saves or bytes wait, until the oldest has
  // waited kGatherFor, or until a caller waits for it: a lone save reaches
  // its target soon however long the caller then pauses (at an error box,
  // say), and the data one flush must write stays bounded.
  static constexpr std::size_t kGroupAt = 256;
  static constexpr qint64 kGroupBytes = 8 * 1024 * 1024;
  static constexpr std::chrono::milliseconds kGatherFor{20};

  template <typename Done>
  void WaitUntil(std::unique_lock<std::mutex>& lock, Done done);
  bool GroupDue(Clock::time_point now) const;
  void RunCommitter();
  // Off the lock: flush, rename and flush folders; returns the failures.
  static std::vector<LateFailure> CommitGroup(std::vector<Queued>& group);

  const std::size_t depth_;
  std::mutex mutex_;
  std::condition_variable groupReady_;  // the committer waits here
  std::condition_variable saveDone_;    // callers wait here
  std::deque<Queued> waiting_;
  Clock::time_point oldestWaiting_;
  qint64 bytesWaiting_ = 0;
  QSet<QString> onTheirWay_;  // targets being written or waiting for the disk
  std::vector<LateFailure> failures_;
  std::thread committer_;
  int callersWaiting_ = 0;
  bool stopping_ = false;
};

}  // namespace vm::engine
