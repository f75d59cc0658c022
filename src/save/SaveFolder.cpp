#include "save/SaveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "save/DurableSave.h"
#include "engine/EngineFailures.h"

namespace vm::engine {
namespace {

// Below this much free space the disk counts as full: a failed write may
// have left no more than that.
constexpr qint64 kNearlyFull = 64 * 1024;
// So many folders stay open at most; a run into a deep tree reopens the
// least used ones.
constexpr qsizetype kMostOpen = 128;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

struct Opened {
  std::shared_ptr<const SaveFolder> folder;
  quint64 lastUse = 0;
};

std::mutex foldersMutex;
QHash<QByteArray, Opened> opened;
quint64 uses = 0;

// The batch's roots, each as opened when it began, and where it lay then.
struct Root {
  QByteArray path;
  int fd;
  QByteArray found;
};
std::vector<Root> roots;

void ForgetLeastUsed() {
  auto least = std::min_element(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) {
    return a.lastUse < b.lastUse;
  });
  if (least != opened.end()) opened.erase(least);
}

// Where the folder open as fd lies, through whatever links named it: its
// canonical path, when that is still the same folder.
QByteArray FoundPath(const QByteArray& named, int fd) {
  const QByteArray canonical =
      QFile::encodeName(QFileInfo(QFile::decodeName(named)).canonicalFilePath());
  struct stat open {}, there {};
  if (canonical.isEmpty() || ::fstat(fd, &open) != 0 || ::stat(canonical.constData(), &there) != 0 ||
      open.st_dev != there.st_dev || open.st_ino != there.st_ino)
    return named;
  return canonical;
}

QString GoneText(const QByteArray& path) {
  return QStringLiteral("The folder \"%1\" does not exist.").arg(Native(QFile::decodeName(path)));
}

// The root that path lies in, if any: the longest.
const Root* RootOf(const QByteArray& path) {
  const Root* found = nullptr;
  for (const Root& root : roots) {
    const bool within = path == root.path ||
                        (path.startsWith(root.path) &&
                         (root.path.endsWith('/') || path.at(root.path.size()) == '/'));
    if (within && (!found || root.path.size() > found->path.size())) found = &root;
  }
  return found;
}

// Opens name in the folder open as at.
int OpenWithin(int at, const char* name, int flags) {
  return ::openat(at, name, flags | O_DIRECTORY | O_CLOEXEC);
}

// Opens path through its root, a name at a time; errno says why not.
// make: folders that are missing on the way are made.
int OpenThrough(const Root& root, const QByteArray& path, int flags, bool make = false) {
  int at = root.fd;
  int fd = -1;
  const QList<QByteArray> names = path.mid(root.path.size()).split('/');
  QList<QByteArray> steps;
  for (const QByteArray& name : names)
    if (!name.isEmpty() && name != ".") steps << name;
  if (steps.isEmpty()) return ::fcntl(root.fd, F_DUPFD_CLOEXEC, 0);
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    if (make) ::mkdirat(at, steps[i].constData(), 0777);  // one that exists stays
    // A folder above may be one the user can search but not list.
    fd = OpenWithin(at, steps[i].constData(), last ? flags : O_PATH);
    const int error = errno;
    if (at != root.fd) ::close(at);
    if (fd < 0) {
      errno = error;
      return -1;
    }
    at = fd;
  }
  return fd;
}

int OpenFolder(const Root* root, const QByteArray& path, int flags) {
  if (root) return OpenThrough(*root, path, flags);
  // Follows a link the user gave, this once.
  return ::open(path.constData(), flags | O_DIRECTORY | O_CLOEXEC);
}

std::shared_ptr<const SaveFolder> Open(const QByteArray& path) {
  const Root* root = RootOf(path);
  int fd = OpenFolder(root, path, O_RDONLY);
  bool canFlush = true;
  if (fd < 0 && errno == EACCES) {
    // A folder one may write but not list still takes new files.
    fd = OpenFolder(root, path, O_PATH);
    canFlush = false;
  }
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) throw FolderFailure(GoneText(path), path);
    throw FolderFailure(QStringLiteral("No file can be created in the folder \"%1\": %2.")
                            .arg(Native(QFile::decodeName(path)), qt_error_string(error)),
                        path);
  }
  const QByteArray found = root ? root->found + path.mid(root->path.size()) : FoundPath(path, fd);
  return std::make_shared<SaveFolder>(path, fd, canFlush, found);
}

}  // namespace

SaveFolder::SaveFolder(QByteArray path, int fd, bool canFlush, QByteArray found)
    : path_(std::move(path)),
      found_(found.isEmpty() ? path_ : std::move(found)),
      fd_(fd),
      canFlush_(canFlush),
      newFileGroup_(::getegid()) {
  // A folder marked set-group-id gives its new files its own group.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && (info.st_mode & S_ISGID)) newFileGroup_ = info.st_gid;
}

SaveFolder::~SaveFolder() { ::close(fd_); }

QString SaveFolder::RecordedPath(const QByteArray& name) const {
  return QFile::decodeName(found_.endsWith('/') ? found_ + name : found_ + '/' + name);
}

QString SaveFolder::name() const { return Native(QFile::decodeName(path_)); }

int FlushFolder(int folderFd) { return ::fsync(folderFd) == 0 ? 0 : errno; }

int FlushFolder(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = FlushFolder(fd);
  ::close(fd);
  return error;
}

void SaveFolder::Flush() const {
  if (canFlush_) FlushFolder(fd_);
}

QString SaveFolder::Trouble(qint64 needed) const {
  struct stat info {};
  // A removed folder keeps its open handle, and no name in it.
  if (::fstat(fd_, &info) != 0 || info.st_nlink == 0) return GoneText(path_);
  const QString notWritable = QStringLiteral("The folder \"%1\" cannot be written: %2.");
  struct statvfs disk {};
  const bool known = ::fstatvfs(fd_, &disk) == 0;
  if (known && (disk.f_flag & ST_RDONLY))
    return notWritable.arg(name(), QStringLiteral("the disk is read-only"));
  if (::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
    return notWritable.arg(name(), QStringLiteral("permission denied"));
  if (known) {
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    if (free < std::max(needed, kNearlyFull))
      return QStringLiteral("No space left on the disk: nothing more can be saved in the folder "
                            "\"%1\".")
          .arg(name());
  }
  return {};
}

std::shared_ptr<const SaveFolder> OpenSaveFolder(const QByteArray& path) {
  std::lock_guard lock(foldersMutex);
  auto found = opened.find(path);
  if (found == opened.end()) {
    if (opened.size() >= kMostOpen) ForgetLeastUsed();
    found = opened.insert(path, Opened{Open(path), 0});
  }
  found->lastUse = ++uses;
  return found->folder;
}

bool MakeFolderWithin(const QString& path) {
  const QByteArray local = QFile::encodeName(QDir::cleanPath(path));
  std::lock_guard lock(foldersMutex);
  const Root* root = RootOf(local);
  if (!root) return QDir().mkpath(path);
  const int fd = OpenThrough(*root, local, O_PATH, /*make=*/true);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void ForgetSaveFolders() {
  std::lock_guard lock(foldersMutex);
  opened.clear();
}

SaveBatch::SaveBatch(const QStringList& given) {
  ForgetSaveCaches();
  std::lock_guard lock(foldersMutex);
  for (const QString& root : given) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir(root).absolutePath()));
    // A root that cannot be opened now fails each save into it in its words.
    const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) roots.push_back({path, fd, FoundPath(path, fd)});
  }
}

SaveBatch::~SaveBatch() {
  ForgetSaveCaches();
  std::lock_guard lock(foldersMutex);
  for (const Root& root : roots) ::close(root.fd);
  roots.clear();
}

}  // namespace vm::engine
