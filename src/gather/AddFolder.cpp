#include "gather/AddFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <utility>

#include "gather/FolderListing.h"
#include "gather/NormalizePath.h"
#include "shell/ErrorBox.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Yield.h"

namespace vm {
namespace {

// The folders that links have led to in this scan, by device and inode: a link
// to a folder already entered through a link is not followed again, so a loop
// is walked once and never endlessly.
struct ScanState {
  std::set<std::pair<dev_t, ino_t>> followedLinks;
};

constexpr qint64 kListingYieldMilliseconds = 40;

bool TooLong(const QString& path) { return detail::NativePath(path).size() >= PATH_MAX; }

bool MaySearch(const QString& folder) {
  const bool root = IsRootFolder(folder);
  return MaySearchFolder(root, AttributeValue(folder));
}

// Such a folder leaves the set; any other listing failure keeps it.
bool IsRefusedOrGone(int error) {
  return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

// Appends the subfolders of folder that may be collected; returns the errno of
// a listing that failed (what was listed before stays appended), else 0.
int EnumerateSubfolders(const QString& folder, QStringList& subfolders, ScanState& state) {
  const detail::FolderListing listing = detail::ReadFolder(folder, detail::Wanted::Folders);
  for (const detail::FolderEntry& entry : listing.entries) {
    const bool linked = entry.kind == detail::EntryKind::LinkedFolder;
    Yield();
    if (entry.nativeName.size() >= PATH_MAX || HasUnsafeChars(QByteArrayView(entry.nativeName)))
      continue;
    if (linked && !state.followedLinks.insert({entry.device, entry.inode}).second) continue;
    subfolders.append(folder + entry.name + QDir::separator());
  }
  return listing.error;
}

// Returns how many of its own entries the set kept, before the deeper folders
// were appended behind them.
qsizetype Scan(QStringList& folders, bool recurse, ScanState& state) {
  Steps steps(kScanTag);
  QStringList subfolders;
  steps.Pass(100);
  const QStringList entries = folders;  // removals below must not shift the walk
  for (const QString& folder : entries) {
    if (!steps.Test(102, [&] { return IsFolder(folder); })) continue;
    if (steps.Test(104, [&] { return TooLong(folder); })) continue;
    steps.Run(106, [] { Yield(); });
    if (!steps.Test(108, [&] { return MaySearch(folder); })) continue;
    int error = 0;
    steps.Run(110, [&] { error = EnumerateSubfolders(folder, subfolders, state); });
    if (IsRefusedOrGone(error)) {
      steps.Run(112, [&] {
        const qsizetype at = folders.indexOf(folder);
        if (at >= 0) folders.removeAt(at);
      });
    }
  }
  const qsizetype kept = folders.size();
  // One call per level of depth, not per folder: the walk is breadth-first.
  qsizetype examined = subfolders.size();
  if (recurse && !subfolders.isEmpty())
    steps.Run(114, [&] { examined = Scan(subfolders, true, state); });
  for (qsizetype i = 0; i < subfolders.size(); ++i) {
    const QString& subfolder = subfolders.at(i);
    // The deeper levels passed this test where they were collected; testing
    // them again on every level above would cost folders times depth.
    if (i >= examined) {
      steps.Run(120, [&] { folders.append(subfolder); });
      continue;
    }
    if (!steps.Test(116, [&] { return IsFolder(subfolder); })) continue;
    steps.Run(116, [] { Yield(); });
    if (steps.Test(118, [&] { return MaySearch(subfolder); }))
      steps.Run(120, [&] { folders.append(subfolder); });
  }
  return kept;
}

}  // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse) {
  ScanState state;
  Scan(folders, recurse, state);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern) {
  QString path = folder;
  if (!path.endsWith(QDir::separator())) path += QDir::separator();
  const detail::FolderListing listing = detail::ReadFolder(path, detail::Wanted::Files);
  if (listing.error == ENOENT || listing.error == ENOTDIR) return {};  // no folder, no names
  if (listing.error) throw Failure(QString::fromLocal8Bit(std::strerror(listing.error)));
  const detail::NameMatcher matcher(pattern);
  QStringList names;
  names.reserve(100);
  // Only regular files are listed, so every name passes the file test; a name
  // that is not valid UTF-8 could not be passed on and is never listed.
  for (const detail::FolderEntry& entry : listing.entries)
    if (!entry.name.isEmpty() && matcher.Matches(entry.name)) names.append(entry.name);
  return names;
}

void AddFolderFiles(const QString& root, const QString& pattern,
                    const std::function<void(const QString&)>& appendFile) {
  const QChar separator = QDir::separator();
  QStringList folders{FolderSetEntry(root, separator)};
  GetSubDirectories2016(folders, true);
  // Listing ten thousand folders takes a while too, so the window repaints
  // now and then; not after every folder, since a list view lays out all its
  // rows again after appends.
  QElapsedTimer sinceYield;
  sinceYield.start();
  for (const QString& entry : std::as_const(folders)) {
    if (sinceYield.hasExpired(kListingYieldMilliseconds)) {
      Yield();
      sinceYield.restart();
    }
    // The listing holds regular files only, so each name has passed the file
    // test already, a moment ago.
    const QStringList names = GetFilesInFolder(entry.chopped(1), pattern);
    for (const QString& name : names) {
      if (name.startsWith(QLatin1Char('~'))) continue;  // an office's lock file
      const QString path = FilePathIn(entry, name, separator);
      // Only a hidden name can carry the value 34.
      if (name.startsWith(QLatin1Char('.')) && IsSkippedFileValue(AttributeValue(path))) continue;
      appendFile(NormalizePath(path, separator));
    }
  }
}

}  // namespace vm
