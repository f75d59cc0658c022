#pragma once
// One run's undo journal. Before a save replaces or makes a file, the save
// path has the journal keep what stood there (a hard link to the old file
// where the file system allows, a copy otherwise) and append a record of it;
// before the rename it notes what the new file is. The save path makes the
// records durable before any rename (save/BeforeReplace.h), so even a run
// killed at any moment can be taken back, and undo tells the run's own
// results from files someone changed since.
//
// Records are lines of text appended whole; a line without its end, left by a
// crash, is no record. The run's folder appears under its final name only once
// it is set up, so there is never half an entry.
#include <sys/types.h>

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "save/BeforeReplace.h"

namespace vm::undo {

class RunJournal final : public engine::ReplaceGuard {
 public:
  // Sets up a new run's folder, private to the user, and prunes old runs
  // beside the run. Throws vm::Failure, having changed nothing, when it cannot: then the run
  // must go on without undo or not at all.
  static std::unique_ptr<RunJournal> Begin(const QString& command);
  ~RunJournal() override;
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  const QString& runId() const { return runId_; }

  // Notes that the run has ended. Called after the engine has finished its
  // saves.
  void Finish();

  // ReplaceGuard. Keep keeps what stands at a target once per target and
  // run.
  void Keep(const QString& target, const engine::SaveFolder& folder, const QByteArray& name,
            const struct stat* present) override;
  void WillReplace(const QString& target, const struct stat& newFile) override;
  std::uint64_t Mark() override;
  void MakeDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) override;

 private:
  RunJournal(QString runId, QString folder, int recordsFd, int keptFd, dev_t device);
  void Append(const QByteArray& line);
  void WritePending();
  void Flush();

  std::mutex mutex_;
  QString runId_;
  QString folder_;
  int recordsFd_;
  int keptFd_;  // the folder of kept files, flushed for new links
  dev_t device_;
  QHash<QString, int> numbers_;  // each recorded target's record number
  QByteArray pending_;      // whole lines not yet written
  QString writeFailure_;    // why writing them failed, told by MakeDurable
  std::uint64_t appended_ = 0;
  std::uint64_t durable_ = 0;
  // Removing old runs frees what they kept, which takes the file system about
  // as long as the run's own saves: it goes on beside them.
  std::thread pruning_;
};

// Installs a journal as the save path's guard, for as long as it lives:
// every save of this process records in it. Without one, saves keep no
// journal.
class JournalScope {
 public:
  explicit JournalScope(RunJournal* journal);
  ~JournalScope();
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;

 private:
  engine::ReplaceGuard* previousGuard_;
};

}  // namespace vm::undo
