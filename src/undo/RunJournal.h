#pragma once
// One run's undo journal. Before a save replaces or makes a file, the journal
// keeps what stood there (a hard link to the old file where the file system
// allows, a copy otherwise) and appends a record of it; the save path makes
// the records durable before any rename (engine/BeforeReplace.h), so even a run
// killed halfway can be taken back. After the run it notes what each file has
// become, so that undo can tell a file someone changed since.
//
// Records are lines of text appended whole; a line without its end, left by a
// crash, is no record. The run's folder appears under its final name only once
// it is set up, so there is never half an entry.
#include <sys/types.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/BeforeReplace.h"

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

  // Keeps what stands at target now; once per target and run. Throws
  // vm::Failure when it cannot, and then the file must not be saved.
  void Record(const QString& target);
  // Notes what every recorded file has become and closes the run. Called
  // after the engine has finished its saves.
  void Finish();

  // ReplaceGuard
  std::uint64_t Mark() override;
  void MakeDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) override;
  void Replaced(const QString& target, const struct stat& now) noexcept override;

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
  QStringList targets_;          // in the order recorded
  QSet<int> replaced_;           // the numbers whose result is noted
  QByteArray pending_;      // whole lines not yet written
  QString writeFailure_;    // why writing them failed, told by MakeDurable
  std::uint64_t appended_ = 0;
  std::uint64_t durable_ = 0;
  // Removing old runs frees what they kept, which takes the file system about
  // as long as the run's own saves: it goes on beside them.
  std::thread pruning_;
};

// Installs a journal as the one every save of this process records in, and
// as the save path's guard, for as long as it lives. Without one, saves keep
// no journal.
class JournalScope {
 public:
  explicit JournalScope(RunJournal* journal);
  ~JournalScope();
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;

 private:
  RunJournal* previous_;
  engine::ReplaceGuard* previousGuard_;
};

// The front ends call this right before they have a file saved to target.
void RecordBeforeSave(const QString& target);

}  // namespace vm::undo
