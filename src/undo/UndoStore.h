#pragma once
// Where the undo journal keeps its runs, and how many it keeps. Each run is a
// folder of its own, private to the user, under the user's state folder.
#include <QString>
#include <QStringList>

namespace vm::undo {

// The folder holding every run's journal: $XDG_STATE_HOME/vellumark/undo
// (~/.local/state/vellumark/undo without it). Not made here.
QString UndoFolder();
// Replaces the folder for the rest of the process (tests); empty: the real
// one again. Returns the previous replacement.
QString SetUndoFolderForTest(QString folder);

// How many runs are kept, and within how much space their kept files may
// take (the newest run is always kept). From the settings, with defaults.
struct Limits {
  int runs;
  qint64 bytes;
};
Limits ReadLimits();

// The runs' folders, newest last. A folder still being set up is no run.
QStringList RunIds();
QString RunFolder(const QString& runId);

// Removes the oldest runs beyond the limits; never the newest.
void Prune(const Limits& limits);

}  // namespace vm::undo
