#pragma once
// The lines of a run's journal, written and read in one place.
#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "save/FileIdentity.h"

namespace vm::undo {

// What stood at a target before the run saved to it.
enum class Before { File, Nothing, Link };

struct TargetRecord {
  int number = 0;  // its kept file is kept/<number>
  QString target;
  Before before = Before::Nothing;
  mode_t mode = 0;
  QString linkText;  // Before::Link: where the link pointed
  // What stood at the target when it was kept (the link itself for a link);
  // none for Before::Nothing, and in records of older versions.
  std::optional<engine::FileIdentity> beforeState;
  // Every file a save of the run was about to put there, noted before its
  // rename; an absent() identity for a target left absent.
  QList<engine::FileIdentity> afters;
};

struct RunRecords {
  QString command;
  QString started;  // ISO 8601, in UTC (local time in earlier versions)
  QList<TargetRecord> targets;
  bool finished = false;
  bool undone = false;
};

QByteArray HeaderLine(const QString& command, const QString& started);
QByteArray BeforeLine(const TargetRecord& record);
QByteArray AfterLine(int number, const std::optional<engine::FileIdentity>& state);
QByteArray FinishedLine();
QByteArray UndoneLine();

// Reads what a run's records say; a last line without its end is left out.
RunRecords ParseRecords(const QByteArray& text);

}  // namespace vm::undo
