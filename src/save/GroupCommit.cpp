#include "save/GroupCommit.h"

#include <unistd.h>

#include <algorithm>

#include "save/BeforeReplace.h"
#include "save/SaveFolder.h"

namespace vm::engine {
namespace {

// The files of one group on their way to disk, and what failed of them.
class Group {
 public:
  explicit Group(const std::vector<WrittenFile*>& files)
      : files_(files), failed_(files_.size(), false) {}

  // Runs step on file i unless it failed before.
  void Attempt(std::size_t i, void (WrittenFile::*step)()) {
    if (failed_[i]) return;
    try {
      (files_[i]->*step)();
    } catch (const std::exception&) {
      Fail(i, std::current_exception());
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
  template <typename Step>
  void ForAll(Step step) {
    try {
      step();
    } catch (const std::exception&) {
      const std::exception_ptr error = std::current_exception();
      for (std::size_t i = 0; i < files_.size(); ++i)
        if (!failed_[i]) Fail(i, error);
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

  bool AnyLeft() const { return std::find(failed_.begin(), failed_.end(), false) != failed_.end(); }

  std::vector<CommitFailure> TakeFailures() { return std::move(failures_); }

 private:
  void Fail(std::size_t i, std::exception_ptr error) {
    failed_[i] = true;
    failures_.push_back({files_[i], std::move(error)});
  }

  const std::vector<WrittenFile*>& files_;
  std::vector<bool> failed_;
  std::vector<CommitFailure> failures_;
};

}  // namespace

std::vector<CommitFailure> CommitTogether(const std::vector<WrittenFile*>& files) {
  Group group(files);
  group.Each(&WrittenFile::Finish);
  const std::uint64_t mark = MarkBeforeFlush();
  const std::vector<dev_t> flushed = group.FlushTogether();
  // Nothing to guard when every file failed already: no rename follows.
  if (group.AnyLeft()) group.ForAll([&] { MakeGuardDurable(mark, flushed); });
  // Only now, with every new file on disk, does any of them take its place.
  group.RenameAll();
  return group.TakeFailures();
}

}  // namespace vm::engine
