#include "cli/Batch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "table/InputLimits.h"
#include "save/DurableSave.h"
#include "engine/LocalPath.h"
#include "shell/Failure.h"

namespace vm::cli {
namespace {

using namespace table;


// The first failure of the output folder itself, after which every file
// still to come is not done: the same failure would meet each of them.
class RunStop {
 public:
  void Stop(const QString& why) {
    std::lock_guard lock(mutex_);
    if (!stopped_.exchange(true)) why_ = why;
  }
  bool stopped() const { return stopped_; }
  QString why() const {
    std::lock_guard lock(mutex_);
    return why_;
  }

 private:
  std::atomic<bool> stopped_{false};
  mutable std::mutex mutex_;
  QString why_;
};

void Close(engine::Document& document) {
  try {
    document.Close();
  } catch (const std::exception&) {
    // Nothing was written after the failure or the save; releasing is all
    // that is left to do.
  }
}

// What the file's properties take once stored, before and after the changes:
// the texts and the custom properties.
std::pair<qint64, qint64> StoredBytes(const engine::Properties& current,
                                      const engine::CustomProperties& custom,
                                      const FileResult& result) {
  qint64 before = 0;
  for (const engine::Property property : engine::kProperties)
    before += limits::StoredBytes(current[property]);
  for (const auto& [name, value] : custom)
    before += limits::StoredBytes(name) + limits::StoredBytes(value.text);
  qint64 after = before;
  for (const PropertyChange& change : result.changes)
    after += limits::StoredBytes(change.after) - limits::StoredBytes(change.before);
  for (const CustomChange& change : result.customChanges) {
    const auto size = [&](const std::optional<engine::CustomValue>& value) {
      return value ? limits::StoredBytes(change.name) + limits::StoredBytes(value->text) : 0;
    };
    after += size(change.after) - size(change.before);
  }
  return {before, after};
}

// A change that would make the properties larger than a reader takes back is
// not made; one that leaves a large file no larger is.
void RefuseOutgrown(const engine::Properties& current, const engine::CustomProperties& custom,
                    const FileResult& result) {
  const auto [before, after] = StoredBytes(current, custom, result);
  if (after > limits::kPropertyBytes && after > before)
    throw Failure(QStringLiteral("its properties would take more than %1 MiB once stored, more "
                                 "than a document's properties may take; nothing was changed")
                      .arg(limits::kPropertyBytes / limits::kMiB));
}

// Works on one file; leaves `deferred` set, and the result to be made again
// by another engine, when the engine turned the file away as deferrable.
FileResult ProcessOne(engine::Engine& engine, const Job& job, const BatchSettings& settings,
                      const std::function<bool(const std::exception&)>& deferrable, bool& deferred,
                      RunStop& stop) {
  FileResult result;
  result.source = job.target.source;
  result.output = job.target.output;
  std::unique_ptr<engine::Document> document;
  try {
    document = engine.Open(job.target.source);
    result.isSigned = document->IsSigned();
    result.warnings = document->Warnings();
    if (settings.noClobber && !settings.inPlace && !job.target.output.isEmpty() &&
        QFileInfo::exists(job.target.output)) {
      result.status = Status::Skipped;
      result.error = QStringLiteral("%1 exists (--no-clobber)").arg(job.target.output);
    } else if (settings.refuseSigned && result.isSigned) {
      result.status = Status::Skipped;
      result.error = QStringLiteral("signed: a change would remove its signature");
    } else {
      const plan::Current current = plan::CurrentOf(*document, job.edits, job.target.source);
      result.changes = plan::ChangesFor(job.edits, job.target.source, current);
      // Custom properties are read where they change, and where they count
      // toward what a changed file's properties take.
      const bool customEdits = !job.edits.custom.empty() || !job.edits.customCells.empty();
      const engine::CustomProperties custom =
          customEdits || result.changes.empty() ? current.custom : document->ReadCustom();
      if (customEdits) result.customChanges = plan::CustomChangesFor(job.edits, custom);
      if (result.Changes()) RefuseOutgrown(current.properties, custom, result);
      // The office saves spreadsheets (.ods) only and does not say what it
      // opened: a result named otherwise would be a spreadsheet in disguise.
      if (!settings.inPlace && !job.target.output.isEmpty() && document->MediaType().isEmpty() &&
          !job.target.output.endsWith(QLatin1String(".ods"), Qt::CaseInsensitive))
        throw Failure(QStringLiteral("only the built-in engine keeps this kind of document; "
                                     "through the office it would be saved as an .ods "
                                     "spreadsheet named %1")
                          .arg(job.target.output));
      const bool write = !settings.dryRun && !(settings.inPlace && !result.Changes());
      if (write && !result.changes.empty()) document->Apply(plan::ToEngineChanges(result.changes));
      if (write && !result.customChanges.empty())
        document->ApplyCustom(plan::ToEngineChanges(result.customChanges));
      if (write)
        document->SaveAs(job.target.output, settings.inPlace ? engine::SaveKind::SameKind
                                                             : engine::SaveKind::Spreadsheet);
      result.status = result.Changes() ? Status::Changed : Status::Unchanged;
      if (settings.inPlace && !write) result.output.clear();  // the file was not touched
    }
  } catch (const std::exception& e) {
    deferred = !document && deferrable && deferrable(e);
    result.status = Status::Failed;
    result.error = DescriptionOf(e);
    result.changes.clear();
    result.customChanges.clear();
    // In place, each file has a folder of its own; an output folder is one
    // for all. The undo journal is one for all in either case.
    if ((!settings.inPlace && dynamic_cast<const engine::FolderFailure*>(&e)) ||
        dynamic_cast<const engine::RunFailure*>(&e)) {
      stop.Stop(result.error);
      result.status = Status::NotDone;
    }
  }
  if (document) Close(*document);
  return result;
}

// Runs `indices` of the jobs through one engine, on as many threads as it
// allows; the indices it defers are returned.
std::vector<size_t> ProcessAll(engine::Engine& engine,
                               const std::function<bool(const std::exception&)>& deferrable,
                               const std::vector<Job>& jobs, const std::vector<size_t>& indices,
                               const BatchSettings& settings, ProgressLine& progress,
                               std::vector<FileResult>& results, RunStop& stop) {
  std::vector<char> deferred(jobs.size(), 0);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t n = next++; n < indices.size(); n = next++) {
      const size_t i = indices[n];
      bool turnedAway = false;
      if (stop.stopped()) {
        results[i].source = jobs[i].target.source;
        results[i].status = Status::NotDone;
        progress.FileDone();
        continue;
      }
      results[i] = ProcessOne(engine, jobs[i], settings, deferrable, turnedAway, stop);
      deferred[i] = turnedAway;
      if (!turnedAway) progress.FileDone();
    }
  };
  const size_t workers = engine.ThreadSafe()
                             ? std::min<size_t>(size_t(std::max(settings.jobs, 1)), indices.size())
                             : 1;
  if (workers <= 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
  }
  std::vector<size_t> left;
  for (const size_t i : indices)
    if (deferred[i]) left.push_back(i);
  return left;
}

// Keyed by the absolute path: an engine may name a file otherwise than the
// command line typed it.
void Collect(std::vector<engine::LateFailure> failures, QHash<QString, engine::LateFailure>& late) {
  for (engine::LateFailure& failure : failures)
    late.insert(engine::LocalPath(failure.targetPath), std::move(failure));
}

}  // namespace

std::vector<FileResult> RunBatch(const BatchEngines& engines, const std::vector<Job>& jobs,
                                 const BatchSettings& settings, ProgressLine& progress) {
  // The times go on each new file before it takes its place, so that the
  // undo journal notes the file as it stays.
  const bool keptTimes = engine::SetKeepModificationTimes(settings.keepMtime);
  const auto restoreTimes = qScopeGuard([&] { engine::SetKeepModificationTimes(keptTimes); });
  std::vector<FileResult> results(jobs.size());
  std::vector<size_t> all(jobs.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  RunStop stop;
  if (engines.parallel && engines.parallel->ThreadSafe())
    all = ProcessAll(*engines.parallel, engines.deferred, jobs, all, settings, progress, results,
                     stop);
  ProcessAll(engines.whole, {}, jobs, all, settings, progress, results, stop);
  if (settings.dryRun) return results;
  // A save may still fail while it is made durable; only then is a file done.
  QHash<QString, engine::LateFailure> late;
  if (engines.parallel) Collect(engines.parallel->FinishSaves(), late);
  Collect(engines.whole.FinishSaves(), late);
  for (size_t i = 0; i < results.size(); ++i) {
    FileResult& result = results[i];
    if (result.status != Status::Changed && result.status != Status::Unchanged) continue;
    const QString output = result.output.isEmpty() ? QString() : engine::LocalPath(result.output);
    if (const auto failure = late.constFind(output); failure != late.constEnd()) {
      result.status = Status::Failed;
      result.error = failure->description;
      if ((!settings.inPlace && !failure->folder.isEmpty()) || failure->stopsRun) {
        stop.Stop(result.error);
        result.status = Status::NotDone;
      }
    }
  }
  // Every file not done carries the one reason the run stopped for.
  if (stop.stopped())
    for (FileResult& result : results)
      if (result.status == Status::NotDone) result.error = stop.why();
  return results;
}

}  // namespace vm::cli
