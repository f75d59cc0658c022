/*
 * Serves documents from FakeEngine's in-memory files map. Open copies the matching FakeFile into a
 * FakeDocument, Apply edits only that copy, and SaveAs stores the copy in saved under the target,
 * so files itself is never changed. Open, Apply, SaveAs and Close each append a line to the
 * engine's log before they can fail, so tests also see the steps that failed. refuseSave and
 * journalFails make SaveAs throw, and FinishSaves reports each failLate path as a late failure.
 */
#include "FakeEngine.h"

#include "engine/EngineFailures.h"
#include "engine/LocalPath.h"

namespace vm::cli::test {
namespace {

// Holds a reference to its engine, so the engine must outlive every document it opened.
class FakeDocument final : public engine::Document {
 public:
  FakeDocument(FakeEngine& engine, QString path, FakeFile file)
      : engine_(engine), path_(std::move(path)), file_(std::move(file)) {}

  engine::Properties Read() const override { return file_.properties; }
  bool IsSigned() const override { return file_.isSigned; }
  bool IsTemplate() const override { return file_.isTemplate; }
  QString MediaType() const override { return engine_.mediaTypes.value(path_); }
  // Only properties whose change is set are replaced; an unset one keeps the value the document
  // was opened with.
  void Apply(const engine::Changes& changes) override {
    engine_.Record("apply " + path_);
    if (changes.title) file_.properties.title = *changes.title;
    if (changes.subject) file_.properties.subject = *changes.subject;
    if (changes.keywords) file_.properties.keywords = *changes.keywords;
    if (changes.comments) file_.properties.comments = *changes.comments;
  }
  void SaveAs(const QString& target, engine::SaveKind kind) override {
    const bool same = kind == engine::SaveKind::SameKind;
    // The log names the kind "same" for SameKind and "ods" for every other kind.
    engine_.Record(QStringLiteral("save %1 -> %2 %3").arg(path_, target, same ? "same" : "ods"));
    // refuseSave is checked before journalFails, so a target in both throws the plain Failure;
    // neither case adds to saved.
    if (engine_.refuseSave.contains(target)) throw Failure(QStringLiteral("Disk full"));
    if (engine_.journalFails.contains(target))
      throw engine::RunFailure(QStringLiteral("The undo journal cannot be written (x: No space)."));
    // saved and log share the engine's one mutex.
    std::lock_guard lock(engine_.mutex);
    engine_.saved.insert(target, file_);
  }
  void Close() override { engine_.Record("close " + path_); }

 private:
  FakeEngine& engine_;
  QString path_;
  FakeFile file_;
};

}  // namespace

std::unique_ptr<engine::Document> FakeEngine::Open(const QString& path) {
  // Record takes the same non-recursive mutex itself, so it is called before the lock below is
  // taken; a missing file still leaves "open p" in the log.
  Record("open " + path);
  std::lock_guard lock(mutex);
  const auto file = files.constFind(path);
  if (file == files.constEnd()) throw Failure(QStringLiteral("File not found"));
  return std::make_unique<FakeDocument>(*this, path, *file);
}

// Gives one late failure per failLate entry, in QSet order rather than insertion order, each
// carrying the same lateStopsRun flag.
std::vector<engine::LateFailure> FakeEngine::FinishSaves() {
  std::vector<engine::LateFailure> late;
  // Named as a real engine may name them: absolute, not as typed.
  for (const QString& target : failLate)
    late.push_back(
        {engine::LocalPath(target), QStringLiteral("Input/output error"), {}, lateStopsRun});
  return late;
}

}  // namespace vm::cli::test
