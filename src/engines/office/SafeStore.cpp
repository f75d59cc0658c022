#include "engines/office/SafeStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "save/DurableSave.h"
#include "save/WriteAll.h"
#include "engines/office/LockFiles.h"
#include "shell/Failure.h"

namespace vm::engines::office {
namespace {

// The folder the office stores into: made on the first save, readable by
// this user alone, and removed with everything in it when the program ends.
const QString& StagingFolder() {
  static std::mutex made;
  static std::unique_ptr<QTemporaryDir> folder;
  std::lock_guard lock(made);
  if (!folder || !folder->isValid()) {
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                             QStringLiteral("/vellumark-office-XXXXXX"));
    if (!folder->isValid())
      throw Failure(QStringLiteral("No private folder can be made for the office to save into: %1.")
                        .arg(folder->errorString()));
  }
  static QString path;
  path = folder->path();
  return path;
}

QString StagedPath(const QString& target) {
  static std::atomic<quint64> next{0};
  return StagingFolder() + QStringLiteral("/%1.%2").arg(next++).arg(QFileInfo(target).suffix());
}

// What the office stored, opened for copying: a regular, non-empty file of
// ours, not a link.
int OpenStaged(const QString& staged) {
  const int fd = ::open(QFile::encodeName(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      info.st_size > 0)
    return fd;
  if (fd >= 0) ::close(fd);
  throw Failure(QStringLiteral("The office left no document."));
}

void CopyAll(int from, int to) {
  const engine::CopyTrouble trouble = engine::CopyAll(from, to);
  if (trouble.reading)
    throw Failure(QStringLiteral("What the office saved cannot be read: %1.")
                      .arg(qt_error_string(trouble.reading)));
  if (trouble.writing)
    throw Failure(QStringLiteral("The new file cannot be written: %1.")
                      .arg(qt_error_string(trouble.writing)));
}

// The stored file and the lock file the office keeps beside it while the
// document names it.
void RemoveStaged(const QString& staged) {
  ::unlink(QFile::encodeName(staged).constData());
  ::unlink(QFile::encodeName(LockFilePath(staged)).constData());
}

}  // namespace

void StoreThroughTemporary(const QString& target, const engine::SourceIdentity& source,
                           const std::function<void(const QString& stagedPath)>& store) {
  const QString staged = StagedPath(target);
  try {
    store(staged);
    const int from = OpenStaged(staged);
    try {
      engine::ReplaceDurably(target, [from](int to) { CopyAll(from, to); }, source);
    } catch (...) {
      ::close(from);
      throw;
    }
    ::close(from);
  } catch (...) {
    RemoveStaged(staged);
    throw;
  }
  RemoveStaged(staged);
}

}  // namespace vm::engines::office
