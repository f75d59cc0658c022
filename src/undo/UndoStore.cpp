#include "undo/UndoStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "shell/Failure.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"

namespace vm::undo {
namespace {

QString& FolderForTest() {
  static QString folder;
  return folder;
}

// What the kept files of one run take on disk.
qint64 KeptBytes(const QString& runFolder) {
  qint64 bytes = 0;
  QDirIterator files(runFolder, QDir::Files | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) bytes += files.nextFileInfo().size();
  return bytes;
}

// Run ids of this version: a sequence number, then the start in UTC.
const QRegularExpression& NumberedId() {
  static const QRegularExpression id(QStringLiteral("^run-([0-9]{6,12})-[0-9]{8}T[0-9]{6}Z$"));
  return id;
}
// Run ids of earlier versions: the start in local time and the process.
const QRegularExpression& LocalTimeId() {
  static const QRegularExpression id(QStringLiteral("^run-[0-9]{8}-[0-9]{6}-[0-9]{3}-[0-9]+$"));
  return id;
}

qint64 SequenceOf(const QString& runId) {
  const QRegularExpressionMatch match = NumberedId().match(runId);
  return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Every name in the undo folder that has the form of a run, in the order
// the runs started: those of earlier versions first, by their names.
QStringList RunNames() {
  QStringList names = QDir(UndoFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                   QDir::NoDotAndDotDot);
  names.removeIf([](const QString& name) { return !IsRunId(name); });
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const qint64 x = SequenceOf(a), y = SequenceOf(b);
    return x != y ? x < y : a < b;
  });
  return names;
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// Why path is not a folder of the user's alone (others: what others may do
// in it without trouble, as mode bits); empty when it is.
QString FolderTrouble(const QString& path, mode_t others) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
    return QStringLiteral("%1: %2").arg(Native(path), qt_error_string(errno));
  if (S_ISLNK(info.st_mode)) return QStringLiteral("%1: is a link").arg(Native(path));
  if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1: is not a folder").arg(Native(path));
  // A sticky folder open to all may be root's (/tmp).
  const bool sharedSticky = (others & 002) && info.st_uid == 0;
  if (info.st_uid != ::geteuid() && !sharedSticky)
    return QStringLiteral("%1: belongs to another user").arg(Native(path));
  if (info.st_mode & 077 & ~others)
    return QStringLiteral("%1: is open to other users").arg(Native(path));
  return {};
}

}  // namespace

bool IsRunId(const QString& text) {
  return NumberedId().match(text).hasMatch() || LocalTimeId().match(text).hasMatch();
}

QString NewRunId() {
  // Only the user's own runs count: a planted name must not set the number.
  qint64 last = 0;
  for (const QString& name : RunIds()) last = std::max(last, SequenceOf(name));
  return QStringLiteral("run-%1-%2")
      .arg(last + 1, 6, 10, QLatin1Char('0'))
      .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
}

QString UndoFolderTrouble() {
  const QString undo = UndoFolder();
  const QString program = QFileInfo(undo).absolutePath();
  const QString state = QFileInfo(program).absolutePath();
  // The state folder may be open to reading (its usual mode), to the group
  // where that is a private group of the user's own, and to everyone where
  // nobody may remove or rename what is not theirs (a sticky folder): our
  // own folder in it is checked in its turn.
  struct stat info {};
  mode_t open = 055;
  if (::lstat(QFile::encodeName(state).constData(), &info) == 0) {
    if (info.st_gid == ::getegid()) open |= 020;
    if (info.st_mode & S_ISVTX) open |= 022;
  }
  for (const auto& [path, others] :
       {std::pair{state, open}, {program, mode_t(0)}, {undo, mode_t(0)}})
    if (QString why = FolderTrouble(path, others); !why.isEmpty()) return why;
  return {};
}

QString RunTrouble(const QString& runId) {
  if (!IsRunId(runId)) return QStringLiteral("%1: is no run").arg(runId);
  const QString folder = RunFolder(runId);
  for (const QString& path : {folder, folder + QStringLiteral("/kept")})
    if (QString why = FolderTrouble(path, 0); !why.isEmpty()) return why;
  const QString records = folder + QStringLiteral("/records");
  struct stat info {};
  if (::lstat(QFile::encodeName(records).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid() || (info.st_mode & 022))
    return QStringLiteral("%1: is not a record of the user's alone").arg(Native(records));
  return {};
}

QStringList UntrustedRuns() {
  if (QString why = UndoFolderTrouble(); !why.isEmpty()) return {why};
  QStringList untrusted;
  for (const QString& name : RunNames())
    if (QString why = RunTrouble(name); !why.isEmpty()) untrusted << why;
  return untrusted;
}

UndoFolderLock::UndoFolderLock(bool wait)
    : fd_(::open(QFile::encodeName(UndoFolder()).constData(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
  if (fd_ < 0)
    throw Failure(QStringLiteral("The undo journal cannot be written (%1: %2).")
                      .arg(Native(UndoFolder()), qt_error_string(errno)));
  held_ = ::flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0;
}

UndoFolderLock::~UndoFolderLock() { ::close(fd_); }

QString UndoFolder() {
  if (!FolderForTest().isEmpty()) return FolderForTest();
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (state.isEmpty() || QDir::isRelativePath(state))
    state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/vellumark/undo");
}

QString SetUndoFolderForTest(QString folder) { return std::exchange(FolderForTest(), folder); }

Limits ReadLimits() {
  auto number = [](const SettingsKey::Number& setting) {
    bool ok = false;
    const qint64 value =
        ReadSetting(setting.key, QString::number(setting.byDefault)).toLongLong(&ok);
    return ok && value > 0 ? value : setting.byDefault;
  };
  return {int(std::min<qint64>(number(SettingsKey::kUndoRuns), 10000)),
          number(SettingsKey::kUndoMegabytes) * 1024 * 1024};
}

QStringList RunIds() {
  if (!UndoFolderTrouble().isEmpty()) return {};
  QStringList runs = RunNames();
  runs.removeIf([](const QString& run) { return !RunTrouble(run).isEmpty(); });
  return runs;
}

QString RunFolder(const QString& runId) { return UndoFolder() + QLatin1Char('/') + runId; }

RunLock::RunLock(const QString& runId)
    : fd_(IsRunId(runId) ? ::open(QFile::encodeName(RunFolder(runId) + QStringLiteral("/records"))
                                      .constData(),
                                  O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW)
                         : -1) {
  held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Folders of runs whose start was cut short: no run holds them while it
// sets up, as that happens with the undo folder locked.
void RemoveUnfinishedStarts() {
  const UndoFolderLock lock(/*wait=*/false);
  if (!lock.held()) return;
  const QStringList names = QDir(UndoFolder()).entryList(
      {QStringLiteral(".run-*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const QString path = RunFolder(name);
    if (IsRunId(name.mid(1)) && FolderTrouble(path, 0).isEmpty()) QDir(path).removeRecursively();
  }
}

}  // namespace

void Prune(const Limits& limits) {
  if (!UndoFolderTrouble().isEmpty()) return;
  try {
    RemoveUnfinishedStarts();
  } catch (const Failure&) {
    return;
  }
  QStringList runs = RunIds();
  qint64 total = 0;
  QList<qint64> sizes;
  for (const QString& run : runs) total += sizes.emplace_back(KeptBytes(RunFolder(run)));
  int first = 0;
  while (runs.size() - first > 1 && (runs.size() - first > limits.runs || total > limits.bytes)) {
    const RunLock lock(runs.at(first));
    if (lock.exists() && !lock.held()) break;
    QDir(RunFolder(runs.at(first))).removeRecursively();
    total -= sizes.at(first);
    ++first;
  }
}

}  // namespace vm::undo
