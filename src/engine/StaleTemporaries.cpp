/*
 * Finds and removes leftover temporary files, named as TemporaryName builds them, that saves left
 * in a folder. Each folder is listed once and its result cached under a mutex; each call takes one
 * base's names out of that cache, so a name is tried at most once until ForgetFolderListings
 * clears the cache. A file is removed only when it is a regular file, can be locked exclusively
 * without waiting, and the path still names the file that was opened.
 */
#include "engine/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QHash>
#include <algorithm>
#include <mutex>

namespace vm::engine {
namespace {

constexpr char kEnding[] = ".tmp";
// sizeof counts the terminating NUL, so this is 4 for ".tmp".
constexpr qsizetype kEndingLength = sizeof kEnding - 1;

using StaleByBase = QHash<QByteArray, QList<QByteArray>>;

// Shared by every caller on any thread: one listing per folder, keyed by the folder's bytes.
std::mutex listingsMutex;
QHash<QByteArray, StaleByBase> listings;  // by folder

// The base a temporary file of ours is named after, or empty for any other
// name.
QByteArray BaseOf(const QByteArray& name) {
  // The dot before the suffix, the suffix itself, and ".tmp".
  const qsizetype tail = 1 + kTemporarySuffixLength + kEndingLength;
  // Two more bytes at least: the leading dot and a base of one byte.
  if (name.size() < 2 + tail || !name.startsWith('.') || !name.endsWith(kEnding)) return {};
  const qsizetype dot = name.size() - tail;
  // A name whose byte before the suffix is not a dot is not one of ours.
  if (name[dot] != '.') return {};
  const QByteArray suffix = name.mid(dot + 1, kTemporarySuffixLength);
  const bool letters = std::all_of(suffix.begin(), suffix.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  // The base lies between the leading dot and that dot; a suffix with any byte outside a-z, A-Z
  // and 0-9 yields empty, so the name is ignored.
  return letters ? name.mid(1, dot - 1) : QByteArray();
}

StaleByBase ListTemporaries(const QByteArray& folder) {
  StaleByBase found;
  DIR* listing = ::opendir(folder.constData());
  // A folder that cannot be opened gives an empty listing, which is cached like any other.
  if (!listing) return found;
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    const QByteArray base = BaseOf(name);
    // One base may have several temporaries.
    if (!base.isEmpty()) found[base].append(name);
  }
  ::closedir(listing);
  return found;
}

// Removes path when it is a file that no save holds locked, and still the
// file that was checked.
void RemoveIfStale(const QByteArray& path) {
  // O_NOFOLLOW makes a symbolic link fail to open, so it is left alone; O_NONBLOCK keeps a FIFO
  // from blocking the open.
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  struct stat named {};
  // The lock fails while a save holds the file; the lstat after it checks that the name was not
  // moved to another file between open and unlink.
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino)
    ::unlink(path.constData());
  ::close(fd);
}

}  // namespace

QByteArray TemporaryBase(const QByteArray& fileName) {
  // A name longer than 200 bytes is replaced by a fixed base, so the temporary name does not grow
  // with it.
  return fileName.size() > 200 ? QByteArrayLiteral("vellumark") : fileName;
}

QByteArray TemporaryName(const QByteArray& base, const QByteArray& suffix) {
  return '.' + base + '.' + suffix + kEnding;
}

void RemoveStaleTemporaries(const QByteArray& folder, const QByteArray& base) {
  QList<QByteArray> names;
  {
    std::lock_guard lock(listingsMutex);
    auto listing = listings.find(folder);
    if (listing == listings.end()) listing = listings.insert(folder, ListTemporaries(folder));
    // take removes the base from the cached listing, so a second call for it finds nothing; the
    // removals run after the lock is released.
    names = listing->take(base);
  }
  for (const QByteArray& name : names) RemoveIfStale(folder + '/' + name);
}

// The next call lists each folder afresh.
void ForgetFolderListings() {
  std::lock_guard lock(listingsMutex);
  listings.clear();
}

}  // namespace vm::engine
