#pragma once
// What happened to each file, as JSON records and as the closing summary.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

#include "engine/CustomProperties.h"
#include "engine/Engine.h"
#include "plan/FileChanges.h"
#include "table/ImportTable.h"

namespace vm::cli {


// NotDone: the run stopped before the file, at a failure of the output folder
// that every further file would have met too.
enum class Status { Changed, Unchanged, Failed, Skipped, NotDone };

using plan::CustomChange;
using plan::PropertyChange;

struct FileResult {
  QString source;
  QString output;  // where the result was (or would be) saved; empty if none
  Status status = Status::Failed;
  std::vector<PropertyChange> changes;
  std::vector<CustomChange> customChanges;
  bool Changes() const { return !changes.empty() || !customChanges.empty(); }
  bool isSigned = false;  // the source carries a signature
  QStringList warnings;   // what the engine noticed in reading it
  QString error;          // why it failed or was skipped
};

// "1 file was not done." / "N files were not done."
QString NotDoneText(int count);

// "title", "subject", "keywords", "comments", "author".
using table::PropertyKey;

QJsonObject ResultRecord(const FileResult& result, bool dryRun);
// What `show` prints of one file; error is empty when it was read.
QJsonObject ShowRecord(const QString& path, const engine::Properties& properties,
                       const QStringList& keywords, const engine::History& history,
                       const engine::CustomProperties& custom, bool isTemplate, bool isSigned);
// A custom value as JSON: {"type": "number", "value": 3}; numbers and
// booleans as JSON's own, dates and durations as their texts.
QJsonValue CustomJson(const std::optional<engine::CustomValue>& value);
// Each custom property by name.
QJsonObject CustomJson(const engine::CustomProperties& custom);
// The keywords as a JSON array, one by one as the document keeps them.
QJsonArray KeywordsJson(const QStringList& keywords);
QJsonObject FailureRecord(const QString& path, const QString& error);
QByteArray JsonLine(const QJsonObject& record);

// The dry run's report of one file: each field that would change, old -> new.
QString DryRunText(const FileResult& result);

// The closing summary of set and import in two parts. problems: each
// warning, failure with its reason and the stop of a run, diagnostics for
// stderr. report: each file skipped and each signature that was (or would
// be) removed, then the counts as the last line, the command's result for
// stdout.
struct SummaryText {
  QString problems;
  QString report;
};
SummaryText Summary(const std::vector<FileResult>& results, bool dryRun);

// What a folder scan passed over (count by extension, see Gathered) and how
// to take it too, as one line; empty when it passed over nothing.
QString OtherKindsText(const QMap<QString, int>& otherKinds);
// 0 when every file was done, 1 when any failed or was not done.
int ExitCodeOf(const std::vector<FileResult>& results);

}  // namespace vm::cli
