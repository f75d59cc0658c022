#include "undo/UndoRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <algorithm>
#include <cstring>

#include "save/DurableSave.h"
#include "save/FileIdentity.h"
#include "save/SaveFolder.h"
#include "save/StaleTemporaries.h"
#include "save/WriteAll.h"
#include "shell/Failure.h"
#include "shell/Texts.h"
#include "undo/JournalRecords.h"
#include "undo/UndoStore.h"

namespace vm::undo {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void NoSuchRun(const QString& runId) {
  throw Failure(QStringLiteral("There is no run %1 to undo.").arg(runId));
}

RunRecords ReadRun(const QString& runId) {
  QFile file(RunFolder(runId) + QStringLiteral("/records"));
  if (!file.open(QIODevice::ReadOnly)) NoSuchRun(runId);
  return ParseRecords(file.readAll());
}

RunRecords ReadRun(const QString& runId, const RunLock& lock) {
  QFile file;
  if (!file.open(lock.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) NoSuchRun(runId);
  file.seek(0);
  return ParseRecords(file.readAll());
}

// Why undo leaves the target alone, if it does. Every save noted what it
// was about to leave before its rename, so a file is the run's own only
// when it is one of those; a file that is still what stood there before
// needs nothing. Records of earlier versions noted results after the rename
// and no former state: for them a file without a noted result is taken as
// the run's unless it is still the kept one.
std::optional<QString> ChangedSinceRun(const TargetRecord& record, const QString& kept) {
  const std::optional<engine::FileIdentity> now = engine::IdentityAt(Native(record.target));
  const auto isNow = [&](const engine::FileIdentity& state) {
    return state.absent() ? !now : now == state;
  };
  if (record.beforeState || record.before == Before::Nothing) {
    if (record.before == Before::Nothing ? !now : now == record.beforeState)
      return QStringLiteral("never replaced");
  } else if (record.before == Before::File && now && engine::IdentityAt(Native(kept)) == now) {
    return QStringLiteral("never replaced");
  }
  if (std::any_of(record.afters.cbegin(), record.afters.cend(), isNow)) return std::nullopt;
  if (record.afters.isEmpty() && !record.beforeState && record.before != Before::Nothing)
    return std::nullopt;
  return QStringLiteral("changed since the run");
}

// Undo flushes each folder it changed once, at the end, not once per file.
QSet<QByteArray>& ChangedFolders() {
  static QSet<QByteArray> folders;
  return folders;
}
void FlushFolderOf(const QString& path) {
  ChangedFolders().insert(Native(QFileInfo(path).absolutePath()));
}
void FlushChangedFolders() {
  // Each file undo put back is whole either way: a folder that cannot be
  // flushed fails nothing.
  for (const QByteArray& folder : ChangedFolders()) engine::FlushFolder(folder);
  ChangedFolders().clear();
}

// The run's result gets a second name in the run's folder before undo takes
// its place or removes it: its blocks are freed with the run when it is
// pruned, not file by file now (a file system that discards freed blocks at
// once makes that slow). Where no link can be made, it simply goes.
void KeepResult(const TargetRecord& record, const QString& runFolder) {
  const QString undone = runFolder + QStringLiteral("/undone");
  ::mkdir(Native(undone).constData(), 0700);
  ::link(Native(record.target).constData(),
         Native(undone + QLatin1Char('/') + QString::number(record.number)).constData());
}

// The kept file goes back under its old name: the very file, when it is a
// second name of it on the same file system; its bytes otherwise.
void PutBack(const TargetRecord& record, const QString& kept) {
  if (::rename(Native(kept).constData(), Native(record.target).constData()) == 0) {
    FlushFolderOf(record.target);
    return;
  }
  if (errno != EXDEV)
    throw Failure(QStringLiteral("%1 cannot be put back: %2").arg(record.target, ErrorText(errno)));
  QFile in(kept);
  if (!in.open(QIODevice::ReadOnly))
    throw Failure(QStringLiteral("the kept copy of %1 cannot be read").arg(record.target));
  engine::ReplaceDurably(record.target, [&](int fd) {
    const engine::CopyTrouble trouble = engine::CopyAll(in.handle(), fd);
    if (trouble.reading)
      throw Failure(QStringLiteral("the kept copy of %1 cannot be read").arg(record.target));
    if (trouble.writing)
      throw Failure(QStringLiteral("%1 cannot be written: %2")
                        .arg(record.target, ErrorText(trouble.writing)));
    // The copy kept the former file's times; so does the file put back.
    struct stat keptInfo {};
    if (::fstat(in.handle(), &keptInfo) == 0) {
      const timespec times[2] = {keptInfo.st_atim, keptInfo.st_mtim};
      ::futimens(fd, times);
    }
  });
  ::chmod(Native(record.target).constData(), record.mode);
}

void RemoveMade(const TargetRecord& record) {
  if (::unlink(Native(record.target).constData()) != 0 && errno != ENOENT)
    throw Failure(QStringLiteral("%1 cannot be removed: %2").arg(record.target, ErrorText(errno)));
  FlushFolderOf(record.target);
}

void PutBackLink(const TargetRecord& record) {
  const QString beside = record.target + QStringLiteral(".vellumark-undo");
  ::unlink(Native(beside).constData());
  if (::symlink(Native(record.linkText).constData(), Native(beside).constData()) != 0 ||
      ::rename(Native(beside).constData(), Native(record.target).constData()) != 0)
    throw Failure(QStringLiteral("%1 cannot be put back: %2").arg(record.target, ErrorText(errno)));
  FlushFolderOf(record.target);
}

// The hidden files that saves of a run cut short left in the folders it
// saved into (also for targets whose records died with the run): those no
// save holds open any more.
void RemoveLeftTemporaries(const RunRecords& records) {
  QSet<QString> folders;
  for (const TargetRecord& record : records.targets)
    folders.insert(QFileInfo(record.target).absolutePath());
  for (const QString& path : folders) {
    try {
      engine::RemoveEveryStaleTemporary(*engine::OpenSaveFolder(Native(path)));
    } catch (const std::exception&) {
      // A folder gone since has nothing left in it.
    }
  }
}

}  // namespace

QList<RunSummary> ListRuns() {
  QList<RunSummary> runs;
  for (const QString& runId : RunIds()) {
    if (!QFile::exists(RunFolder(runId) + QStringLiteral("/records"))) continue;  // just pruned
    const RunRecords records = ReadRun(runId);
    runs.append({runId, records.command, records.started, int(records.targets.size()),
                 records.finished, records.undone});
  }
  return runs;
}

QString LastRunToUndo() {
  const QList<RunSummary> runs = ListRuns();
  for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    if (!run->undone) return run->runId;
  return {};
}

UndoReport UndoRun(const QString& runId) {
  if (!IsRunId(runId)) NoSuchRun(runId);
  const engine::SaveBatch batch;
  QString untrusted = UndoFolderTrouble();
  if (untrusted.isEmpty()) untrusted = RunTrouble(runId);
  if (!untrusted.isEmpty() && QFileInfo::exists(RunFolder(runId)))
    throw Failure(
        QStringLiteral("Run %1 is not the user's alone and is left as it is (%2).").arg(runId, untrusted));
  const RunLock lock(runId);
  if (!lock.exists()) NoSuchRun(runId);
  if (!lock.held())
    throw Failure(QStringLiteral("Run %1 is still going on, or being undone by another program: "
                                 "undo it once that has ended.")
                      .arg(runId));
  const RunRecords records = ReadRun(runId, lock);
  if (records.undone) throw Failure(QStringLiteral("Run %1 was undone already.").arg(runId));
  UndoReport report;
  // Newest first, as the run made them.
  for (auto record = records.targets.rbegin(); record != records.targets.rend(); ++record) {
    const QString kept =
        RunFolder(runId) + QStringLiteral("/kept/") + QString::number(record->number);
    if (const auto why = ChangedSinceRun(*record, kept)) {
      if (*why != u"never replaced")
        report.leftAlone << record->target + QStringLiteral(": ") + *why;
      continue;
    }
    try {
      if (engine::IdentityAt(Native(record->target))) KeepResult(*record, RunFolder(runId));
      switch (record->before) {
        case Before::File:
          PutBack(*record, kept);
          ++report.restored;
          break;
        case Before::Nothing:
          if (engine::IdentityAt(Native(record->target))) {
            RemoveMade(*record);
            ++report.removed;
          }
          break;
        case Before::Link:
          PutBackLink(*record);
          ++report.restored;
          break;
      }
    } catch (const Failure& failure) {
      report.failed << failure.description();
    }
  }
  FlushChangedFolders();
  RemoveLeftTemporaries(records);
  const QByteArray undone = UndoneLine();
  if (engine::WriteAll(lock.fd(), undone) == 0) ::fsync(lock.fd());
  return report;
}

QString ReportText(const QString& runId, const UndoReport& report) {
  QString text = Text::kUndoDone.arg(runId).arg(report.restored).arg(report.removed);
  if (!report.leftAlone.isEmpty())
    text += QLatin1Char('\n') + Text::kUndoLeftAlone + QLatin1Char('\n') +
            report.leftAlone.join(QLatin1Char('\n'));
  if (!report.failed.isEmpty())
    text += QLatin1Char('\n') + Text::kUndoFailed + QLatin1Char('\n') +
            report.failed.join(QLatin1Char('\n'));
  return text;
}

}  // namespace vm::undo
