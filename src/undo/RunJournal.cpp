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

#include "engine/LocalPath.h"
#include "shell/Failure.h"
#include "undo/JournalRecords.h"
#include "undo/UndoStore.h"

namespace vm::undo {
namespace {

RunJournal* inForce = nullptr;

[[noreturn]] void Fail(const QString& what, int error) {
  throw Failure(QStringLiteral("The undo journal cannot be written (%1: %2).")
                    .arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

void MakePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) Fail(folder, errno ? errno : EACCES);
  if (::chmod(Native(folder).constData(), 0700) != 0) Fail(folder, errno);
}

// A folder of the run, made private from the start.
void MakeRunFolder(const QString& folder) {
  if (::mkdir(Native(folder).constData(), 0700) != 0) Fail(folder, errno);
}

void FlushFd(int fd, const QString& what) {
  if (::fsync(fd) != 0) Fail(what, errno);
}

void FlushFolder(const QString& folder) {
  const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(folder, errno);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) Fail(folder, error);
}

void WriteAll(int fd, const QByteArray& bytes, const QString& what) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(what, n < 0 ? errno : ENOSPC);
    done += n;
  }
}

// A copy of source as kept/<name>, complete or not there at all.
void CopyInto(const QString& source, const QString& keptFolder, const QString& name) {
  const QString partial = keptFolder + QStringLiteral("/.") + name;
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) Fail(source, EACCES);
  const int out =
      ::open(Native(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) Fail(partial, errno);
  try {
    while (!in.atEnd()) {
      const QByteArray chunk = in.read(1 << 20);
      if (chunk.isEmpty() && in.error() != QFileDevice::NoError) Fail(source, EIO);
      WriteAll(out, chunk, partial);
    }
    FlushFd(out, partial);
  } catch (...) {
    ::close(out);
    ::unlink(Native(partial).constData());
    throw;
  }
  ::close(out);
  if (::rename(Native(partial).constData(),
               Native(keptFolder + QLatin1Char('/') + name).constData()) != 0) {
    const int error = errno;
    ::unlink(Native(partial).constData());
    Fail(partial, error);
  }
}

QString NewRunId() {
  return QStringLiteral("run-%1-%2")
      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
      .arg(::getpid());
}

}  // namespace

std::unique_ptr<RunJournal> RunJournal::Begin(const QString& command) {
  const QString undoFolder = UndoFolder();
  MakePrivateFolder(QFileInfo(undoFolder).absolutePath());
  MakePrivateFolder(undoFolder);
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
    WriteAll(recordsFd, HeaderLine(command, QDateTime::currentDateTime().toString(Qt::ISODate)),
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

void RunJournal::Record(const QString& given) {
  const QString target = engine::LocalPath(given);
  std::lock_guard lock(mutex_);
  if (numbers_.contains(target)) return;
  TargetRecord record;
  record.number = int(targets_.size()) + 1;
  record.target = target;
  struct stat st {};
  const QByteArray native = Native(target);
  if (::lstat(native.constData(), &st) != 0) {
    if (errno != ENOENT) Fail(target, errno);
    record.before = Before::Nothing;
  } else if (S_ISLNK(st.st_mode)) {
    record.before = Before::Link;
    QByteArray pointsTo(qsizetype(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(native.constData(), pointsTo.data(), size_t(pointsTo.size()));
    if (n < 0) Fail(target, errno);
    record.linkText = QFile::decodeName(pointsTo.left(n));
  } else if (S_ISREG(st.st_mode)) {
    record.before = Before::File;
    record.mode = st.st_mode & 07777;
    // A second name for the old file costs nothing; the save then puts a new
    // file in its place and the old one lives on here.
    if (::linkat(AT_FDCWD, native.constData(), keptFd_, QByteArray::number(record.number).constData(),
                 0) != 0)
      CopyInto(target, folder_ + QStringLiteral("/kept"), QString::number(record.number));
  } else {
    throw Failure(QStringLiteral("%1 is not a file and cannot be kept for undo.").arg(target));
  }
  Append(BeforeLine(record));
  numbers_.insert(target, record.number);
  targets_.append(target);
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
  if (!writeFailure_.isEmpty()) throw Failure(writeFailure_);
  if (durable_ >= mark) return;
  // The save path has just flushed this whole file system: the records up to
  // the mark are on disk already.
  const bool flushed = std::ranges::find(flushedFileSystems, device_) != flushedFileSystems.end();
  if (!flushed) Flush();
  durable_ = flushed ? mark : appended_;
}

void RunJournal::Replaced(const QString& given, const struct stat& now) noexcept {
  try {
    const QString target = engine::LocalPath(given);
    std::lock_guard lock(mutex_);
    const auto number = numbers_.constFind(target);
    if (number == numbers_.cend()) return;
    Append(AfterLine(*number, FileState{now.st_dev, now.st_ino, qint64(now.st_size),
                                        qint64(now.st_mtim.tv_sec) * 1000000000 +
                                            now.st_mtim.tv_nsec}));
    replaced_.insert(*number);
  } catch (...) {
    // Without this line undo looks at the file as it finds it, as after a
    // run cut short before this save.
  }
}

void RunJournal::Finish() {
  if (pruning_.joinable()) pruning_.join();
  std::lock_guard lock(mutex_);
  // What a save left is noted already; a target no save replaced is noted as
  // it is now.
  for (int i = 0; i < targets_.size(); ++i)
    if (!replaced_.contains(i + 1)) Append(AfterLine(i + 1, StateOf(targets_.at(i))));
  Append(FinishedLine());
  Flush();
  durable_ = appended_;
}

JournalScope::JournalScope(RunJournal* journal)
    : previous_(std::exchange(inForce, journal)),
      previousGuard_(engine::SetReplaceGuard(journal)) {}

JournalScope::~JournalScope() {
  engine::SetReplaceGuard(previousGuard_);
  inForce = previous_;
}

void RecordBeforeSave(const QString& target) {
  if (inForce) inForce->Record(target);
}

}  // namespace vm::undo
