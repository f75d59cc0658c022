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

// Whether text has the form of a run id; a path never has.
bool IsRunId(const QString& text);
// The id of a run starting now: its start in UTC and a number one higher
// than any kept run's, so that runs are ordered by when they started,
// whatever the clock, the time zone or the season did meanwhile.
QString NewRunId();

// The runs' folders, in the order they started, newest last. A folder still
// being set up is no run, and neither is one that is not the user's alone.
QStringList RunIds();
QString RunFolder(const QString& runId);

// Why the journal cannot be trusted: the undo folder, or a folder above it
// up to the state folder, is a link, belongs to another user or lets others
// write in it. Empty when it is the user's alone.
QString UndoFolderTrouble();
// The same for one run: its folder, its kept files' folder and its records.
QString RunTrouble(const QString& runId);
// What undo, its list and pruning leave alone for that: "path: why" each.
QStringList UntrustedRuns();

// The undo folder locked against every other process that starts a run or
// prunes, for as long as it lives. Throws vm::Failure when the folder cannot
// be opened.
class UndoFolderLock {
 public:
  explicit UndoFolderLock(bool wait = true);
  ~UndoFolderLock();
  UndoFolderLock(const UndoFolderLock&) = delete;
  UndoFolderLock& operator=(const UndoFolderLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// A run's records, opened for appending and locked against every other
// process and journal: a run holds its own lock while it goes on, and undo
// and pruning take it before they touch a run.
class RunLock {
 public:
  explicit RunLock(const QString& runId);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  bool exists() const { return fd_ >= 0; }
  bool held() const { return held_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool held_ = false;
};

// Removes the oldest runs beyond the limits; never the newest, and never a
// run that is still going on or being undone.
void Prune(const Limits& limits);

}  // namespace vm::undo
