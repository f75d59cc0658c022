#pragma once
// Taking a run back: every file it replaced gets its former bytes again, and
// every file it made is removed. A file that changed after the run is left as
// it is and reported.
#include <QList>
#include <QString>
#include <QStringList>

namespace vm::undo {

struct RunSummary {
  QString runId;
  QString command;  // what made the run ("vellumark-cli set", "Start Changing Properties")
  QString started;
  int files = 0;
  bool finished = false;  // false: the run was interrupted
  bool undone = false;
};

// Every kept run, oldest first.
QList<RunSummary> ListRuns();
// The newest run not yet undone; empty when there is none.
QString LastRunToUndo();

struct UndoReport {
  int restored = 0;       // files given their former bytes again
  int removed = 0;        // files the run had made
  QStringList leftAlone;  // "path: why", files changed since the run
  QStringList failed;     // "path: why"
};

// Takes the run back. Throws vm::Failure when there is no such run, or it was
// undone already; a file that cannot be put back is reported, not thrown.
UndoReport UndoRun(const QString& runId);

// One paragraph for the user.
QString ReportText(const QString& runId, const UndoReport& report);

}  // namespace vm::undo
