#include "undo/RunJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/EngineFailures.h"
#include "save/FileAttributes.h"
#include "engine/LocalPath.h"
#include "save/FileIdentity.h"
#include "save/SaveFolder.h"
#include "save/WriteAll.h"
#include "shell/Failure.h"
#include "undo/JournalRecords.h"
#include "undo/UndoStore.h"

namespace vm::undo {
namespace {

// The journal itself fails: no later save of the run could be kept either.
[[noreturn]] void Fail(const QString& what, int error) {
  throw engine::RunFailure(QStringLiteral("The undo journal cannot be written (%1: %2).")
                               .arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

// The file to keep cannot be read: the folder's fault when it refuses every
// file, else this file's alone.
[[noreturn]] void FailToKeep(const engine::SaveFolder& folder, const QString& target, int error) {
  if (const QString why = folder.Trouble(0); !why.isEmpty())
    throw engine::FolderFailure(why, folder.path());
  throw Failure(QStringLiteral("The file \"%1\" cannot be kept for undo: %2.")
                    .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(error))));
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Made, or closed to others where it was left open; never through a link,
// and never one of another user's.
void MakePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) Fail(folder, errno ? errno : EACCES);
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail(folder, errno);
  struct stat info {};
  const int error = ::fstat(fd, &info) != 0                        ? errno
                    : info.st_uid != ::geteuid()                   ? EPERM
                    : (info.st_mode & 077) && ::fchmod(fd, 0700) != 0 ? errno
                                                                   : 0;
  ::close(fd);
  if (error != 0) Fail(folder, error);
}

// A folder of the run, made private from the start.
void MakeRunFolder(const QString& folder) {
  if (::mkdir(Native(folder).constData(), 0700) != 0) Fail(folder, errno);
}

void FlushFd(int fd, const QString& what) {
  if (::fsync(fd) != 0) Fail(what, errno);
}

void FlushFolder(const QString& folder) {
  if (const int error = engine::FlushFolder(Native(folder))) Fail(folder, error);
}

void WriteAll(int fd, const QByteArray& bytes, const QString& what) {
  if (const int error = engine::WriteAll(fd, bytes)) Fail(what, error);
}

// A copy of the file open as in, as kept/<name>, complete or not there at
// all, with the owner, group, mode and attributes the file had.
void CopyInto(const QString& target, int in, const struct stat& info, int keptFd,
              const QString& keptFolder, const QByteArray& name) {
  const QByteArray partial = '.' + name;
  const QString what = keptFolder + QLatin1Char('/') + QString::fromLatin1(partial);
  const int out = ::openat(keptFd, partial.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) Fail(what, errno);
  try {
    const engine::CopyTrouble trouble = engine::CopyAll(in, out);
    if (trouble.reading)
      throw Failure(QStringLiteral("The file \"%1\" cannot be kept for undo: %2.")
                        .arg(QDir::toNativeSeparators(target),
                             QString::fromLocal8Bit(std::strerror(trouble.reading))));
    if (trouble.writing) Fail(what, trouble.writing);
    struct stat made {};
    ::fstat(out, &made);
    engine::CarryAttributes(in, info, out, info.st_mode & 07777, made.st_gid);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out, times);
    FlushFd(out, what);
  } catch (...) {
    ::close(out);
    ::unlinkat(keptFd, partial.constData(), 0);
    throw;
  }
  ::close(out);
  if (::renameat(keptFd, partial.constData(), keptFd, name.constData()) != 0) {
    const int error = errno;
    ::unlinkat(keptFd, partial.constData(), 0);
    Fail(what, error);
  }
}

}  // namespace

std::unique_ptr<RunJournal> RunJournal::Begin(const QString& command) {
  const QString undoFolder = UndoFolder();
  MakePrivateFolder(QFileInfo(undoFolder).absolutePath());
  MakePrivateFolder(undoFolder);
  if (const QString why = UndoFolderTrouble(); !why.isEmpty())
    throw Failure(QStringLiteral("The undo journal cannot be written (%1).").arg(why));
  // Numbered and set up with the folder locked, so that two runs starting at
  // once take two numbers.
  const UndoFolderLock folderLock;
  const QString runId = NewRunId();
  // Set up under a name that is no run's, then renamed whole.
  const QString building = undoFolder + QStringLiteral("/.") + runId;
  const QString folder = RunFolder(runId);
  MakeRunFolder(building);
  MakeRunFolder(building + QStringLiteral("/kept"));
  const QString records = building + QStringLiteral("/records");
  const int recordsFd =
      ::open(Native(records).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
  if (recordsFd < 0) {
    const int error = errno;
    QDir(building).removeRecursively();
    Fail(records, error);
  }
  // Held while the run goes on: undo and pruning leave a locked run alone. A
  // killed run's lock goes with its process.
  ::flock(recordsFd, LOCK_EX);
  try {
    WriteAll(recordsFd,
             HeaderLine(command, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)),
             records);
    FlushFd(recordsFd, records);
    FlushFolder(building);
    if (::rename(Native(building).constData(), Native(folder).constData()) != 0)
      Fail(folder, errno);
    FlushFolder(undoFolder);
  } catch (...) {
    ::close(recordsFd);
    QDir(building).removeRecursively();
    throw;
  }
  const int keptFd = ::open(Native(folder + QStringLiteral("/kept")).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  ::fstat(recordsFd, &st);
  std::unique_ptr<RunJournal> journal(new RunJournal(runId, folder, recordsFd, keptFd, st.st_dev));
  journal->pruning_ = std::thread(Prune, ReadLimits());
  return journal;
}

RunJournal::RunJournal(QString runId, QString folder, int recordsFd, int keptFd, dev_t device)
    : runId_(std::move(runId)),
      folder_(std::move(folder)),
      recordsFd_(recordsFd),
      keptFd_(keptFd),
      device_(device) {}

RunJournal::~RunJournal() {
  if (pruning_.joinable()) pruning_.join();
  try {
    WritePending();  // what the saves left, for undo after a run that stopped
  } catch (const Failure&) {
  }
  ::close(recordsFd_);
  if (keptFd_ >= 0) ::close(keptFd_);
}

void RunJournal::Append(const QByteArray& line) {
  // Lines wait here and reach the file together, at the latest before the
  // save path flushes and renames anything (Mark): one write for a group of
  // saves instead of two for each file.
  pending_ += line;
  ++appended_;
}

void RunJournal::WritePending() {
  if (pending_.isEmpty()) return;
  // Appended whole lines: a crash leaves at most the last one cut short.
  WriteAll(recordsFd_, pending_, folder_);
  pending_.clear();
}

void RunJournal::Keep(const QString& target, const engine::SaveFolder& folder,
                      const QByteArray& name, const struct stat* present) {
  std::lock_guard lock(mutex_);
  if (numbers_.contains(target)) return;
  TargetRecord record;
  record.number = int(numbers_.size()) + 1;
  record.target = target;
  const QByteArray keptName = QByteArray::number(record.number);
  if (!present) {
    record.before = Before::Nothing;
  } else if (S_ISLNK(present->st_mode)) {
    record.before = Before::Link;
    QByteArray pointsTo(qsizetype(present->st_size) + 1, '\0');
    const ssize_t n =
        ::readlinkat(folder.fd(), name.constData(), pointsTo.data(), size_t(pointsTo.size()));
    if (n < 0) FailToKeep(folder, target, errno);
    record.linkText = QFile::decodeName(pointsTo.left(n));
  } else if (S_ISREG(present->st_mode)) {
    record.before = Before::File;
    record.mode = present->st_mode & 07777;
    // A second name for the old file costs nothing; the save then puts a new
    // file in its place and the old one lives on here.
    if (::linkat(folder.fd(), name.constData(), keptFd_, keptName.constData(), 0) != 0) {
      const int in =
          ::openat(folder.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (in < 0) FailToKeep(folder, target, errno);
      try {
        CopyInto(target, in, *present, keptFd_, folder_ + QStringLiteral("/kept"), keptName);
      } catch (...) {
        ::close(in);
        throw;
      }
      ::close(in);
    }
  } else {
    throw Failure(QStringLiteral("%1 is not a file and cannot be kept for undo.").arg(target));
  }
  if (present) record.beforeState = engine::IdentityOf(*present);
  Append(BeforeLine(record));
  numbers_.insert(target, record.number);
}

void RunJournal::WillReplace(const QString& target, const struct stat& newFile) {
  std::lock_guard lock(mutex_);
  const auto number = numbers_.constFind(target);
  if (number != numbers_.cend()) Append(AfterLine(*number, engine::IdentityOf(newFile)));
}

std::uint64_t RunJournal::Mark() {
  std::lock_guard lock(mutex_);
  // Written before the save path's flush, so that a flush of the whole file
  // system takes the records along. A failure stops the renames that follow.
  try {
    WritePending();
  } catch (const Failure& failure) {
    if (writeFailure_.isEmpty()) writeFailure_ = failure.description();
  }
  return appended_;
}

void RunJournal::Flush() {
  WritePending();
  FlushFd(keptFd_, folder_);
  FlushFd(recordsFd_, folder_);
}

void RunJournal::MakeDurable(std::uint64_t mark, const std::vector<dev_t>& flushedFileSystems) {
  std::lock_guard lock(mutex_);
  if (!writeFailure_.isEmpty()) throw engine::RunFailure(writeFailure_);
  if (durable_ >= mark) return;
  // The save path has just flushed this whole file system: the records up to
  // the mark are on disk already.
  const bool flushed = std::ranges::find(flushedFileSystems, device_) != flushedFileSystems.end();
  try {
    if (!flushed) Flush();
  } catch (const Failure& failure) {
    // A flush that failed once may have lost what it was to write: nothing
    // the journal holds after it is to be trusted.
    writeFailure_ = failure.description();
    throw;
  }
  durable_ = flushed ? mark : appended_;
}

void RunJournal::Finish() {
  if (pruning_.joinable()) pruning_.join();
  std::lock_guard lock(mutex_);
  // What each save was about to leave is noted already, before its rename.
  Append(FinishedLine());
  Flush();
  durable_ = appended_;
}

JournalScope::JournalScope(RunJournal* journal)
    : previousGuard_(engine::SetReplaceGuard(journal)) {}

JournalScope::~JournalScope() { engine::SetReplaceGuard(previousGuard_); }

}  // namespace vm::undo
