#include "save/DurableSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "save/BeforeReplace.h"
#include "engine/EngineFailures.h"
#include "save/FileAttributes.h"
#include "save/GroupCommit.h"
#include "engine/LocalPath.h"
#include "save/StaleTemporaries.h"
#include "shell/Failure.h"

namespace vm::engine {
namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void FailWithErrno(const QString& what, int error) {
  throw Failure(QStringLiteral("%1: %2.").arg(what, qt_error_string(error)));
}

QByteArray RandomSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray suffix(kTemporarySuffixLength, Qt::Uninitialized);
  for (char& letter : suffix)
    letter = letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
  return suffix;
}

// A file whose owner this is and whose owner may write it is no read-only
// file: the question then needs no system call.
bool OwnerMayWrite(const struct stat& file) {
  static const uid_t self = ::geteuid();  // the program never changes who it runs as
  return file.st_uid == self && (file.st_mode & S_IWUSR);
}

mode_t ProcessUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return static_cast<mode_t>(mask);
    }
  }
  const mode_t mask = ::umask(022);  // older kernels: read it by setting it
  ::umask(mask);
  return mask;
}

// Creates the hidden file beside the target: ours alone, never through a
// link, and locked for as long as it is open, which tells a later save that
// the file is not stale.
int CreateTemporary(const SaveFolder& folder, const QByteArray& base, QByteArray* name) {
  for (int attempt = 0;; ++attempt) {
    *name = TemporaryName(base, RandomSuffix());
    const int fd = ::openat(folder.fd(), name->constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int error = errno;
      if (error == EEXIST && attempt < 100) continue;
      const QString why = folder.Trouble(0);
      if (!why.isEmpty()) throw FolderFailure(why, folder.path());
      FailWithErrno(QStringLiteral("No file can be created in the folder \"%1\"").arg(folder.name()),
                    error);
    }
    ::flock(fd, LOCK_EX);
    return fd;
  }
}

std::mutex umaskMutex;
int umaskRead = -1;
std::atomic<bool> keepTimes{false};
BeforeRenameHook beforeRename;

}  // namespace

void ForgetSaveCaches() {
  ForgetFolderListings();
  ForgetSaveFolders();
  ForgetResolvedFolders();
  std::lock_guard lock(umaskMutex);
  umaskRead = -1;
}

bool SetKeepModificationTimes(bool keep) { return keepTimes.exchange(keep); }

BeforeRenameHook SetBeforeRenameHookForTest(BeforeRenameHook hook) {
  return std::exchange(beforeRename, std::move(hook));
}

mode_t NewFileMode() {
  std::lock_guard lock(umaskMutex);
  if (umaskRead < 0) umaskRead = static_cast<int>(ProcessUmask());
  return 0666 & ~static_cast<mode_t>(umaskRead);
}

WrittenFile::WrittenFile(QString target, std::shared_ptr<const SaveFolder> folder,
                         QByteArray targetName, QByteArray temporaryName, int fd, mode_t mode,
                         SourceIdentity source)
    : target_(std::move(target)),
      folder_(std::move(folder)),
      targetName_(std::move(targetName)),
      temporaryName_(std::move(temporaryName)),
      fd_(fd),
      mode_(mode),
      source_(std::move(source)) {}

void WrittenFile::NoteWritten() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return;
  device_ = info.st_dev;
  bytes_ = info.st_size;
}

WrittenFile::WrittenFile(WrittenFile&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      targetName_(std::move(other.targetName_)),
      temporaryName_(std::move(other.temporaryName_)),
      fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_),
      source_(std::move(other.source_)),
      replaced_(other.replaced_),
      keepTimes_(other.keepTimes_),
      device_(other.device_),
      bytes_(other.bytes_) {}

WrittenFile::~WrittenFile() { Discard(); }

void WrittenFile::Discard() {
  if (fd_ < 0) return;
  ::unlinkat(folder_->fd(), temporaryName_.constData(), 0);
  ::close(std::exchange(fd_, -1));
}

void WrittenFile::BlameFolder() const {
  const QString why = folder_->Trouble(0);
  if (!why.isEmpty()) throw FolderFailure(why, folder_->path());
  // Another program removed our new file from the folder: it is emptying
  // the folder, or removing it, and will do the same to every file after.
  struct stat own {};
  if (fd_ >= 0 && ::fstat(fd_, &own) == 0 && own.st_nlink == 0)
    throw FolderFailure(
        QStringLiteral("The folder \"%1\" was emptied or removed while files were saved in it.")
            .arg(folder_->name()),
        folder_->path());
}

QByteArray WrittenFile::TargetPath() const {
  const QByteArray& folder = folder_->path();
  return folder.endsWith('/') ? folder + targetName_ : folder + '/' + targetName_;
}

QString WrittenFile::JournalPath() const { return folder_->RecordedPath(targetName_); }

void WrittenFile::Finish() {
  if (replaced_) {
    // Read through the open folder, never through a link put at the name.
    const int old =
        ::openat(folder_->fd(), targetName_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    CarryAttributes(old, *replaced_, fd_, mode_, folder_->newFileGroup());
    if (old >= 0) ::close(old);
    if (keepTimes_) {
      const timespec times[2] = {replaced_->st_atim, replaced_->st_mtim};
      if (::futimens(fd_, times) != 0)
        FailWithErrno(QStringLiteral("The modification time of \"%1\" could not be kept")
                          .arg(Native(target_)),
                      errno);
    }
  } else if (mode_ != 0600 && ::fchmod(fd_, mode_) != 0) {
    FailWithErrno(QStringLiteral("The new file's permissions could not be set"), errno);
  }
  TellGuardWillReplace(JournalPath(), fd_);
}

void WrittenFile::Flush() {
  if (::fdatasync(fd_) == 0) return;
  const int error = errno;
  BlameFolder();
  FailWithErrno(
      QStringLiteral("The new file \"%1\" could not be flushed to disk").arg(Native(target_)),
      error);
}

void WrittenFile::Rename() {
  if (beforeRename) beforeRename(target_);
  // The last moment to find that the source is no longer what was read: an
  // in-place save would otherwise replace what another program wrote.
  source_.CheckUnchanged();
  // Renamed while still open and locked, so that no other save takes it for
  // a stale one on the way.
  if (::renameat(folder_->fd(), temporaryName_.constData(), folder_->fd(),
                 targetName_.constData()) != 0) {
    const int error = errno;
    BlameFolder();
    FailWithErrno(
        QStringLiteral("The new file could not be renamed to \"%1\"").arg(Native(target_)), error);
  }
  source_.Replaced(TargetPath());
  // Flushed already: closing cannot lose what was written.
  ::close(std::exchange(fd_, -1));
}

void WrittenFile::Commit() {
  const std::vector<CommitFailure> failed = CommitTogether({this});
  if (failed.empty()) return;
  Discard();
  std::rethrow_exception(failed.front().error);
}

WrittenFile WriteBeside(const QString& target, const std::function<void(int fd)>& write,
                        const SourceIdentity& source) {
  const QString absolute = LocalPath(target);
  const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
  const QByteArray name = QFile::encodeName(absolute.mid(slash + 1));
  std::shared_ptr<const SaveFolder> folder =
      OpenSaveFolder(QFile::encodeName(slash > 0 ? absolute.left(slash) : "/"));
  // One look at the target tells most of what a save needs.
  struct stat own {};
  const bool present = ::fstatat(folder->fd(), name.constData(), &own, AT_SYMLINK_NOFOLLOW) == 0;
  struct stat existing = own;
  const bool exists = present && (!S_ISLNK(own.st_mode) ||
                                  ::fstatat(folder->fd(), name.constData(), &existing, 0) == 0);
  if (exists && S_ISDIR(existing.st_mode))
    throw Failure(QStringLiteral("\"%1\" is a folder, not a file.").arg(Native(target)));
  if (exists && !OwnerMayWrite(existing) &&
      ::faccessat(folder->fd(), name.constData(), W_OK, AT_EACCESS) != 0)
    throw Failure(QStringLiteral("The file \"%1\" is read-only.").arg(Native(target)));
  // A link is replaced, not written through, and lends nothing of what it
  // points to.
  const bool replacesFile = present && S_ISREG(own.st_mode);
  const mode_t mode = replacesFile ? own.st_mode & 07777 : NewFileMode();

  // Hidden, beside the target, so that the rename stays within one file system.
  const QByteArray base = TemporaryBase(name);
  RemoveStaleTemporaries(*folder, base);
  // What stands there is kept for undo before anything is written. The link
  // the journal may add to an in-place source is no change of the source:
  // the source is checked right before it, and its link's stamp forgiven
  // right after.
  source.CheckUnchanged();
  const bool kept =
      KeepBeforeSave(folder->RecordedPath(name), *folder, name, present ? &own : nullptr);
  QByteArray temporaryName;
  const int fd = CreateTemporary(*folder, base, &temporaryName);
  WrittenFile written(target, folder, name, temporaryName, fd, mode, source);
  if (kept) source.LinkedByUs(written.TargetPath());
  if (replacesFile) written.replaced_ = own;
  written.keepTimes_ = replacesFile && keepTimes.load();
  try {
    write(fd);
  } catch (const FolderFailure&) {
    throw;
  } catch (const std::exception&) {
    // A source cut short or rewritten under the copy fails it in its own
    // words, which the change explains better.
    source.CheckUnchanged();
    written.BlameFolder();
    throw;
  }
  source.CheckUnchanged();
  written.NoteWritten();
  return written;
}

void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write,
                    const SourceIdentity& source) {
  WriteBeside(target, write, source).Commit();
}

}  // namespace vm::engine
