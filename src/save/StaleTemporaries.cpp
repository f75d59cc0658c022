/*
 * Names the hidden temporaries ".<base>.<suffix>.tmp" and removes those left behind. Each folder
 * is listed once into a map from base to names, kept in listings by folder path under
 * listingsMutex. RemoveStaleTemporaries takes a base's names out of that listing, so each name is
 * tried at most once per listing. ForgetFolderListings drops every listing so the next save lists
 * again. A file is removed only when an exclusive lock on it is taken without waiting and its name
 * still points at that same file.
 */
#include "save/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHash>
#include <algorithm>
#include <mutex>

#include "save/SaveFolder.h"

namespace vm::engine {
namespace {

constexpr char kEnding[] = ".tmp";
constexpr qsizetype kEndingLength = sizeof kEnding - 1;

using StaleByBase = QHash<QByteArray, QList<QByteArray>>;

std::mutex listingsMutex;
QHash<QByteArray, StaleByBase> listings;  // by folder

// The base a temporary file of ours is named after, or empty for any other
// name.
QByteArray BaseOf(const QByteArray& name) {
  // The tail is a dot, the suffix and ".tmp": 13 bytes. For ".notes.txt.Ab3dE9fG.tmp" (23 bytes),
  // dot is 10, the suffix is "Ab3dE9fG" and the base is "notes.txt".
  const qsizetype tail = 1 + kTemporarySuffixLength + kEndingLength;
  if (name.size() < 2 + tail || !name.startsWith('.') || !name.endsWith(kEnding)) return {};
  const qsizetype dot = name.size() - tail;
  if (name[dot] != '.') return {};
  const QByteArray suffix = name.mid(dot + 1, kTemporarySuffixLength);
  const bool letters = std::all_of(suffix.begin(), suffix.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  return letters ? name.mid(1, dot - 1) : QByteArray();
}

StaleByBase ListTemporaries(const SaveFolder& folder) {
  StaleByBase found;
  // Reopening "." gives fdopendir a handle of its own, because closedir closes the handle it was
  // given and must not close the folder's.
  const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!listing) {
    if (fd >= 0) ::close(fd);
    return found;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    const QByteArray base = BaseOf(name);
    if (!base.isEmpty()) found[base].append(name);
  }
  ::closedir(listing);
  return found;
}

// Removes the file name in folder when no save holds it locked, and it is
// still the file that was checked.
void RemoveIfStale(const SaveFolder& folder, const QByteArray& name) {
  // O_NOFOLLOW keeps a link named like a temporary from being followed, and O_NONBLOCK keeps the
  // open from hanging on a special file, which S_ISREG then skips.
  const int fd =
      ::openat(folder.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  struct stat named {};
  // flock fails while a save still holds the file locked; the device and inode comparison guards
  // against the name now pointing at another file.
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder.fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
    ::unlinkat(folder.fd(), name.constData(), 0);
  ::close(fd);
}

}  // namespace

QByteArray TemporaryBase(const QByteArray& fileName) {
  // Over 200 bytes the fixed word replaces the name, so the temporary, 14 bytes longer than its
  // base, stays short.
  return fileName.size() > 200 ? QByteArrayLiteral("vellumark") : fileName;
}

QByteArray TemporaryName(const QByteArray& base, const QByteArray& suffix) {
  return '.' + base + '.' + suffix + kEnding;
}

void RemoveStaleTemporaries(const SaveFolder& folder, const QByteArray& base) {
  QList<QByteArray> names;
  {
    std::lock_guard lock(listingsMutex);
    auto listing = listings.find(folder.path());
    if (listing == listings.end())
      listing = listings.insert(folder.path(), ListTemporaries(folder));
    names = listing->take(base);
  }
  for (const QByteArray& name : names) RemoveIfStale(folder, name);
}

void RemoveEveryStaleTemporary(const SaveFolder& folder) {
  StaleByBase found;
  {
    std::lock_guard lock(listingsMutex);
    // The cached listing is dropped so that names already taken by RemoveStaleTemporaries are seen
    // again.
    listings.remove(folder.path());
    found = ListTemporaries(folder);
  }
  for (const QList<QByteArray>& names : found)
    for (const QByteArray& name : names) RemoveIfStale(folder, name);
}

void ForgetFolderListings() {
  std::lock_guard lock(listingsMutex);
  listings.clear();
}

}  // namespace vm::engine
