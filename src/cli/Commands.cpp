#include "cli/Commands.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "cli/Batch.h"
#include "table/Csv.h"
#include "cli/FilesFrom.h"
#include "table/ImportTable.h"
#include "table/InputLimits.h"
#include "table/OdsTable.h"
#include "cli/Results.h"
#include "cli/SavedChoices.h"
#include "cli/Targets.h"
#include "save/DurableSave.h"
#include "save/SaveFolder.h"
#include "save/WriteAll.h"
#include "shell/ErrorBox.h"
#include "shell/Failure.h"
#include "undo/RunJournal.h"
#include "undo/UndoRun.h"
#include "undo/UndoStore.h"

namespace vm::cli {
namespace {

using namespace table;


// The exit status of a run that could not set up its undo journal.
constexpr int kJournalUnwritable = 3;

void Write(std::FILE* stream, const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}
void Write(std::FILE* stream, const QString& text) { Write(stream, text.toUtf8()); }

// The paths given and those of --files-from, folders scanned as asked.
Gathered Gather(const Options& options) {
  FileList listed;
  if (!options.filesFrom.isEmpty()) listed = ReadFileList(options.filesFrom, options.nullSeparated);
  Gathered gathered = GatherTree(options.paths + listed.names, options.extensions);
  gathered.undecodable += listed.undecodable;
  return gathered;
}

// The files a scan or the arguments named that no name in text reaches.
QString LeftOutText(const Gathered& gathered) {
  QString text;
  for (const QString& path : gathered.undecodable)
    text += QStringLiteral(
                "left out: %1: its name is not valid UTF-8 text, which this program "
                "cannot work with; rename it to include it\n")
                .arg(path);
  return text;
}

struct Reading {
  engine::Properties properties;
  engine::History history;
  engine::CustomProperties custom;
  bool isTemplate = false, isSigned = false;
  QStringList warnings;
  QStringList keywords = {};  // one by one, as stored
};

// Reads one file; throws with the engine's description when it cannot.
Reading Read(engine::Engine& engine, const QString& path) {
  const std::unique_ptr<engine::Document> document = engine.Open(path);
  Reading reading{document->Read(),        document->ReadHistory(), document->ReadCustom(),
                  document->IsTemplate(),  document->IsSigned(),    document->Warnings(),
                  document->ReadKeywords()};
  document->Close();
  return reading;
}

// Through the parallel engine where there is one (the built-in engine beside
// auto, which takes every kind it can change), else, or for a file it turns
// away as another format, through the whole one.
Reading ReadThrough(const EngineSet& engines, const QString& path) {
  if (engines.parallel) {
    try {
      return Read(*engines.parallel, path);
    } catch (const std::exception& e) {
      if (!engines.deferred || !engines.deferred(e)) throw;
    }
  }
  return Read(*engines.whole, path);
}

// An engine that cannot work at all (no office where one is needed) is
// reported once, not for every file.
bool Started(engine::Engine& engine, const Streams& streams) {
  try {
    engine.Start();
    return true;
  } catch (const std::exception& e) {
    Write(streams.err, QStringLiteral("vellumark-cli: %1\n").arg(DescriptionOf(e)));
    return false;
  }
}

QString ShowText(const QString& path, const Reading& r) {
  const auto line = [](const char* label, QString value) {
    value.replace(QLatin1Char('\n'), QStringLiteral("\n               "));
    return QStringLiteral("  %1 %2\n").arg(QLatin1String(label), -12).arg(value);
  };
  QString text = path;
  if (r.isTemplate) text += QStringLiteral(" (template)");
  if (r.isSigned) text += QStringLiteral(" (signed)");
  text += u'\n' + line("Title:", r.properties.title) + line("Subject:", r.properties.subject) +
          line("Keywords:", r.properties.keywords) + line("Comments:", r.properties.comments) +
          line("Author:", r.history.author) + line("Created:", r.history.created) +
          line("Modified by:", r.history.modifiedBy) + line("Modified:", r.history.modified);
  for (const auto& [name, value] : r.custom)
    text += line(
        "Custom:",
        QStringLiteral("%1 = %2 (%3)").arg(name, value.text, engine::CustomTypeName(value.type)));
  return text;
}

// Runs `each` over every gathered file, reporting a failing file on stderr
// (and as a JSON record when asked) and going on with the next.
int ForEachReading(const Options& options, const EngineMaker& makeEngine, const Streams& streams,
                   const std::function<void(const QString&, const Reading&)>& each) {
  // Reading changes nothing: no journal.
  const Gathered gathered = Gather(options);
  const QStringList& files = gathered.files;
  const EngineSet engines = makeEngine();
  if (!Started(*engines.whole, streams)) return 1;
  QString failures;
  // Drawn only while what is read goes elsewhere, or it would cut into it.
  ProgressLine progress(files.size(), streams.progress && !::isatty(::fileno(streams.out)));
  for (const QString& path : files) {
    try {
      each(path, ReadThrough(engines, path));
    } catch (const std::exception& e) {
      if (options.json) Write(streams.out, JsonLine(FailureRecord(path, DescriptionOf(e))));
      failures += QStringLiteral("failed: %1: %2\n").arg(path, DescriptionOf(e));
    }
    progress.FileDone();
  }
  progress.Finish();
  failures += LeftOutText(gathered);
  // Standard output holds the table or the records: the note goes with the
  // diagnostics, and changes no exit status.
  Write(streams.err, failures + OtherKindsText(gathered.otherKinds));
  engines.whole->Shutdown();
  return failures.isEmpty() ? 0 : 1;
}

// What a run did is its result and goes to stdout, after the dry run's
// report; what went wrong goes to stderr. Under --json stdout holds nothing
// but records, so the summary goes to stderr whole.
int Finish(const Options& options, const std::vector<FileResult>& results,
           const QMap<QString, int>& otherKinds, const Streams& streams) {
  for (const FileResult& result : results) {
    if (options.json)
      Write(streams.out, JsonLine(ResultRecord(result, options.dryRun)));
    else if (options.dryRun)
      Write(streams.out, DryRunText(result));
  }
  if (!options.quiet) {
    const SummaryText summary = Summary(results, options.dryRun);
    Write(streams.err, summary.problems);
    Write(options.json ? streams.err : streams.out, OtherKindsText(otherKinds) + summary.report);
  } else {
    int notDone = 0;
    QString stoppedBy;
    for (const FileResult& result : results) {
      if (result.status == Status::Failed)
        Write(streams.err, QStringLiteral("failed: %1: %2\n").arg(result.source, result.error));
      if (result.status == Status::NotDone && notDone++ == 0) stoppedBy = result.error;
    }
    if (notDone)
      Write(streams.err, QStringLiteral("stopped: %1 %2\n").arg(stoppedBy, NotDoneText(notDone)));
  }
  return ExitCodeOf(results);
}

// Checks the output, plans the targets and refuses clashes, all before the
// engine opens anything; then runs the jobs.
int RunJobs(const Options& options, const Gathered& sources,
            const std::function<Edits(const QString&)>& editsFor, const EngineMaker& makeEngine,
            const Streams& streams) {
  if (!options.outputFolder.isEmpty())
    if (const QString problem = OutputFolderProblem(options.outputFolder); !problem.isEmpty())
      throw UsageError(problem);
  const std::vector<Target> targets =
      PlanTargets(sources.files, options.outputFolder, options.inPlace, sources.subFolders);
  if (!options.outputFolder.isEmpty() || options.inPlace)
    if (const QStringList clashes = FindClashes(targets, options.inPlace); !clashes.isEmpty())
      throw UsageError(QStringLiteral("nothing was written: ") +
                       clashes.join(QStringLiteral("; ")));
  std::vector<Job> jobs;
  jobs.reserve(targets.size());
  for (const Target& target : targets) {
    jobs.push_back({target, editsFor(target.source)});
    if (options.outputFolder.isEmpty() && !options.inPlace) jobs.back().target.output.clear();
  }
  // The journal is set up before anything is opened or made: a run that
  // cannot keep one changes nothing unless told to go on without it.
  std::unique_ptr<undo::RunJournal> journal;
  if (!options.dryRun && !options.noUndo) {
    try {
      journal = undo::RunJournal::Begin(
          QStringLiteral("vellumark-cli ") +
          (options.command == Command::Import ? QStringLiteral("import") : QStringLiteral("set")));
    } catch (const std::exception& e) {
      Write(streams.err, QStringLiteral("vellumark-cli: %1 Nothing was written; run again with "
                                        "--no-undo to go on without undo.\n")
                             .arg(DescriptionOf(e)));
      return kJournalUnwritable;
    }
  }
  const undo::JournalScope journalInForce(journal.get());
  // Every save of the run, and every sub-folder it makes, goes into the
  // output folder as it is now: a link to it repointed, or the folder moved,
  // during the run changes nothing.
  const engine::SaveBatch batch(options.outputFolder.isEmpty() || options.dryRun
                                    ? QStringList()
                                    : QStringList{options.outputFolder});
  // The sub-folders a tree's results go to, once nothing stands in the way.
  if (!options.outputFolder.isEmpty() && !options.dryRun) {
    // Each once: thousands of files share a few folders.
    QSet<QString> made;
    for (const Target& target : targets) {
      const QString folder = QFileInfo(target.output).path();
      if (!made.contains(folder)) {
        made.insert(folder);
        engine::MakeFolderWithin(folder);
      }
    }
  }
  const EngineSet engines = makeEngine();
  if (!Started(*engines.whole, streams)) return 1;
  BatchSettings settings{
      options.dryRun,       options.inPlace,
      options.refuseSigned, options.keepMtime,
      options.noClobber,    options.jobs > 0 ? options.jobs : QThread::idealThreadCount()};
  std::vector<FileResult> results;
  {
    ProgressLine progress(qsizetype(jobs.size()), streams.progress && !options.quiet);
    results = RunBatch({*engines.whole, engines.parallel.get(), engines.deferred}, jobs, settings,
                       progress);
  }
  if (engines.parallel) engines.parallel->Shutdown();
  engines.whole->Shutdown();
  if (journal) {
    if (const auto failure = Attempt([&] { journal->Finish(); }))
      Write(streams.err, QStringLiteral("vellumark-cli: %1\n").arg(*failure));
  }
  Write(streams.err, LeftOutText(sources));
  const int code = Finish(options, results, sources.otherKinds, streams);
  return sources.undecodable.isEmpty() ? code : std::max(code, 1);
}

}  // namespace

int RunShow(const Options& options, const EngineMaker& makeEngine, const Streams& streams) {
  return ForEachReading(options, makeEngine, streams, [&](const QString& path, const Reading& r) {
    for (const QString& warning : r.warnings)
      Write(streams.err, QStringLiteral("warning: %1: %2\n").arg(path, warning));
    if (options.json)
      Write(streams.out, JsonLine(ShowRecord(path, r.properties, r.keywords, r.history, r.custom,
                                             r.isTemplate, r.isSigned)));
    else
      Write(streams.out, ShowText(path, r));
  });
}

// export -o FILE: the table into a file, as a spreadsheet for .ods.
int ExportToFile(const Options& options, const EngineMaker& makeEngine, const Streams& streams) {
  std::vector<std::pair<QString, engine::Properties>> files;
  std::vector<engine::CustomProperties> custom;
  QStringList authors;
  const int code =
      ForEachReading(options, makeEngine, streams, [&](const QString& path, const Reading& r) {
        files.emplace_back(QFileInfo(path).absoluteFilePath(), r.properties);
        custom.push_back(r.custom);
        authors << r.history.author;
      });
  const std::vector<CsvRow> rows = ExportTable(files, custom, authors);
  QByteArray bytes;
  if (options.exportTo.endsWith(QLatin1String(".ods"), Qt::CaseInsensitive)) {
    bytes = WriteOdsTable(rows);
  } else {
    for (const CsvRow& row : rows) bytes += CsvRecord(row);
  }
  try {
    engine::ReplaceDurably(options.exportTo, [&](int fd) {
      if (const int error = engine::WriteAll(fd, bytes))
        throw Failure(
            QStringLiteral("%1 cannot be written: %2").arg(options.exportTo, qt_error_string(error)));
    });
  } catch (const std::exception& e) {
    Write(streams.err, QStringLiteral("vellumark-cli: %1\n").arg(DescriptionOf(e)));
    return 1;
  }
  return code;
}

int RunExport(const Options& options, const EngineMaker& makeEngine, const Streams& streams) {
  if (!options.exportTo.isEmpty()) return ExportToFile(options, makeEngine, streams);
  const bool csv = options.exportFormat == ExportFormat::Csv;
  if (csv) Write(streams.out, CsvRecord(ExportHeader()));
  return ForEachReading(options, makeEngine, streams, [&](const QString& path, const Reading& r) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (csv)
      Write(streams.out, CsvRecord({absolute, r.properties.title, r.properties.subject,
                                    r.properties.keywords, r.properties.comments}));
    else
      Write(streams.out, JsonLine(QJsonObject{{"path", absolute},
                                              {"title", r.properties.title},
                                              {"subject", r.properties.subject},
                                              {"keywords", KeywordsJson(r.keywords)},
                                              {"comments", r.properties.comments},
                                              {"author", r.history.author},
                                              {"custom", CustomJson(r.custom)}}));
  });
}

int RunSet(const Options& given, const EngineMaker& makeEngine, const Streams& streams) {
  Options options = given;
  if (options.fromSettings) {
    try {
      ApplySavedChoices(options);
    } catch (const std::exception& e) {
      throw UsageError(QStringLiteral("the saved choices cannot be read: ") + DescriptionOf(e));
    }
  }
  const Edits edits = EditsOf(options);
  // The saved choices may hold any text; what the reader would refuse back is
  // never written.
  if (limits::StoredBytes(edits) > limits::kPropertyBytes)
    throw UsageError(QStringLiteral("the texts to set take more than %1 MiB once stored, more "
                                    "than a document's properties may take")
                         .arg(limits::kPropertyBytes / limits::kMiB));
  return RunJobs(
      options, Gather(options), [&](const QString&) { return edits; }, makeEngine, streams);
}

int RunImport(const Options& options, const EngineMaker& makeEngine, const Streams& streams) {
  // A table that cannot be used is a mistake in what the command was given.
  const ImportTable table = [&] {
    try {
      return ReadImportTable(options.paths.front());
    } catch (const TableError& e) {
      throw UsageError(QString::fromStdString(e.what()));
    }
  }();
  return RunJobs(
      options, Gathered{table.paths, {}, {}, {}},
      [&](const QString& path) { return table.edits.value(path); }, makeEngine, streams);
}

int RunUndo(const Options& options, const Streams& streams) {
  // What the journal holds that is not the user's alone is never read; it is
  // named, so that its owner can be found.
  for (const QString& untrusted : undo::UntrustedRuns())
    Write(streams.err,
          QStringLiteral("vellumark-cli: left alone, not yours alone: %1\n").arg(untrusted));
  if (options.listRuns) {
    for (const undo::RunSummary& run : undo::ListRuns())
      Write(streams.out, QStringLiteral("%1\t%2\t%3\t%4 file(s)\t%5\n")
                             .arg(run.runId, run.started, run.command)
                             .arg(run.files)
                             .arg(run.undone     ? QStringLiteral("undone")
                                  : run.finished ? QStringLiteral("complete")
                                                 : QStringLiteral("interrupted")));
    return 0;
  }
  const QString runId = options.paths.isEmpty() ? undo::LastRunToUndo() : options.paths.front();
  if (runId.isEmpty()) throw UsageError(QStringLiteral("there is no run to undo"));
  undo::UndoReport report;
  try {
    report = undo::UndoRun(runId);
  } catch (const Failure& failure) {
    throw UsageError(failure.description());
  }
  Write(streams.err, undo::ReportText(runId, report) + QLatin1Char('\n'));
  return report.failed.isEmpty() && report.leftAlone.isEmpty() ? 0 : 1;
}

}  // namespace vm::cli
