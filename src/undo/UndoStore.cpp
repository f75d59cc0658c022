#include "undo/UndoStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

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

}  // namespace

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
  // Run ids begin with their start time, so their names sort by age.
  return QDir(UndoFolder())
      .entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)
      .filter(QRegularExpression(QStringLiteral("^run-[0-9-]+$")));
}

QString RunFolder(const QString& runId) { return UndoFolder() + QLatin1Char('/') + runId; }

RunLock::RunLock(const QString& runId)
    : fd_(::open(QFile::encodeName(RunFolder(runId) + QStringLiteral("/records")).constData(),
                 O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW)) {
  held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

void Prune(const Limits& limits) {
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
