#pragma once
// An engine over documents kept in memory, recording what was done to them,
// for the batch logic's unit tests. The real engines are tested by running the
// executable.
#include <QHash>
#include <QSet>
#include <QStringList>
#include <mutex>

#include "engine/Engine.h"
#include "shell/Failure.h"

namespace vm::cli::test {

struct FakeFile {
  engine::Properties properties;
  bool isSigned = false;
  bool isTemplate = false;
};

class FakeEngine final : public engine::Engine {
 public:
  QHash<QString, FakeFile> files;  // what Open finds
  QSet<QString> refuseSave;        // SaveAs to these paths fails
  // What kind each document says it is; none: the engine does not say, as
  // the office does not.
  QHash<QString, QString> mediaTypes;
  QSet<QString> failLate;          // FinishSaves reports these
  QSet<QString> journalFails;      // SaveAs to these paths: the undo journal fails
  bool lateStopsRun = false;       // failLate as the journal's failures
  QStringList log;                 // "open p", "apply p", "save p -> t kind", "close p"
  QHash<QString, FakeFile> saved;  // by target
  bool threadSafe = false;

  std::unique_ptr<engine::Document> Open(const QString& path) override;
  bool ThreadSafe() const override { return threadSafe; }
  std::vector<engine::LateFailure> FinishSaves() override;

  void Record(const QString& line) {
    std::lock_guard lock(mutex);
    log << line;
  }
  std::mutex mutex;
};

}  // namespace vm::cli::test
