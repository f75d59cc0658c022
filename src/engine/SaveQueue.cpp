#include "engine/SaveQueue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "engine/BeforeReplace.h"
#include "engine/EngineFailures.h"
#include "engine/LocalPath.h"
#include "shell/Failure.h"

namespace vm::engine {
namespace {

// One name for one file, however the caller spelled its path.
QString KeyOf(const QString& path) { return LocalPath(path); }

std::size_t DepthFor(int asked) {
  if (asked > 0) return std::size_t(asked);
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 32;
  // Leave most of the process's files to the rest of it.
  return std::clamp<std::size_t>(std::size_t(files.rlim_cur / 4), 8, 1024);
}

QString DescriptionOf(const std::exception& caught) {
  if (const auto* failure = dynamic_cast<const Failure*>(&caught)) return failure->description();
  return QString::fromLocal8Bit(caught.what());
}

// The files of one group on their way to disk, and what failed of them. A
// file that failed at one step takes no further step.
class GroupCommit {
 public:
  explicit GroupCommit(std::vector<WrittenFile*> files)
      : files_(std::move(files)), failed_(files_.size(), false) {}

  // Runs step on file i unless it failed before; a failure is told under
  // the path its caller gave.
  void Attempt(std::size_t i, void (WrittenFile::*step)()) {
    if (failed_[i]) return;
    try {
      (files_[i]->*step)();
    } catch (const FolderFailure& caught) {
      failed_[i] = true;
      failures_.push_back({files_[i]->target(), caught.description(), caught.folder()});
    } catch (const RunFailure& caught) {
      failed_[i] = true;
      failures_.push_back({files_[i]->target(), caught.description(), {}, true});
    } catch (const std::exception& caught) {
      failed_[i] = true;
      failures_.push_back({files_[i]->target(), DescriptionOf(caught)});
    }
  }
  void Each(void (WrittenFile::*step)()) {
    for (std::size_t i = 0; i < files_.size(); ++i) Attempt(i, step);
  }

  // Makes every file durable: one flush of each file system they are on,
  // which lets it write them all in one go. A file system that reports a
  // fault is flushed again file by file, to tell which of them it was.
  // Returns the file systems flushed whole.
  std::vector<dev_t> FlushTogether() {
    if (files_.size() == 1) {
      Attempt(0, &WrittenFile::Flush);
      return {};
    }
    std::vector<dev_t> flushed, whole;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const dev_t device = files_[i]->device();
      if (failed_[i] || std::find(flushed.begin(), flushed.end(), device) != flushed.end())
        continue;
      flushed.push_back(device);
      if (::syncfs(files_[i]->fd()) == 0) {
        whole.push_back(device);
        continue;
      }
      for (std::size_t j = i; j < files_.size(); ++j)
        if (files_[j]->device() == device) Attempt(j, &WrittenFile::Flush);
    }
    return whole;
  }

  // A step all files depend on: when it fails, so do they all.
  void ForAll(const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& caught) {
      const bool stopsRun = dynamic_cast<const RunFailure*>(&caught) != nullptr;
      for (std::size_t i = 0; i < files_.size(); ++i) {
        if (failed_[i]) continue;
        failed_[i] = true;
        failures_.push_back({files_[i]->target(), DescriptionOf(caught), {}, stopsRun});
      }
    }
  }

  // Renames every file still on its way, then flushes each folder once.
  void RenameAll() {
    std::vector<const SaveFolder*> folders;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      Attempt(i, &WrittenFile::Rename);
      const SaveFolder* folder = &files_[i]->folder();
      if (!failed_[i] && std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
    }
    for (const SaveFolder* folder : folders) folder->Flush();
  }

  std::vector<LateFailure> TakeFailures() { return std::move(failures_); }

 private:
  std::vector<WrittenFile*> files_;
  std::vector<bool> failed_;
  std::vector<LateFailure> failures_;
};

}  // namespace

SaveQueue::SaveQueue(int depth) : depth_(DepthFor(depth)) {}

SaveQueue::~SaveQueue() {
  Finish();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  groupReady_.notify_all();
  if (committer_.joinable()) committer_.join();
}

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
    WaitUntil(lock, [&] {
      return !onTheirWay_.contains(key) && std::size_t(onTheirWay_.size()) < depth_;
    });
    onTheirWay_.insert(key);
    if (!committer_.joinable()) committer_ = std::thread([this] { RunCommitter(); });
  }
  bool wake = false;
  try {
    WrittenFile file = WriteBeside(target, write, source);
    const qint64 bytes = file.bytes();
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      oldestWaiting_ = Clock::now();
      wake = true;  // the committer learns when this group is due
    }
    waiting_.push_back(Queued{key, std::move(file)});
    const bool wasDue = bytesWaiting_ >= kGroupBytes;
    bytesWaiting_ += bytes;
    wake = wake || waiting_.size() == kGroupAt || (!wasDue && bytesWaiting_ >= kGroupBytes);
  } catch (...) {
    {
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
    while (!GroupDue(Clock::now())) {
      if (stopping_ && waiting_.empty()) return;
      if (waiting_.empty())
        groupReady_.wait(lock);
      else
        groupReady_.wait_until(lock, oldestWaiting_ + kGatherFor);
    }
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
    for (const QString& key : keys) onTheirWay_.remove(key);
    for (LateFailure& failure : failed) failures_.push_back(std::move(failure));
    saveDone_.notify_all();
  }
}

std::vector<LateFailure> SaveQueue::CommitGroup(std::vector<Queued>& group) {
  std::vector<WrittenFile*> files;
  files.reserve(group.size());
  for (Queued& queued : group) files.push_back(&queued.file);
  GroupCommit commit(std::move(files));
  commit.Each(&WrittenFile::Finish);
  const std::uint64_t mark = MarkBeforeFlush();
  const std::vector<dev_t> flushed = commit.FlushTogether();
  commit.ForAll([&] { MakeGuardDurable(mark, flushed); });
  // Only now, with every new file on disk, does any of them take its place.
  commit.RenameAll();
  return commit.TakeFailures();
}

void SaveQueue::WaitFor(const QString& path) {
  const QString key = KeyOf(path);
  std::unique_lock lock(mutex_);
  WaitUntil(lock, [&] { return !onTheirWay_.contains(key); });
}

std::vector<LateFailure> SaveQueue::Finish() {
  std::unique_lock lock(mutex_);
  WaitUntil(lock, [&] { return onTheirWay_.isEmpty(); });
  // Whatever a later batch finds beside its targets is worth a new look.
  ForgetSaveCaches();
  return std::exchange(failures_, {});
}

}  // namespace vm::engine
