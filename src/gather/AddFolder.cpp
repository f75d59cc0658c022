#include "gather/AddFolder.h"

#include <QDir>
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
  const detail::FolderListing listing = detail::ReadFolder(folder);
  for (const detail::FolderEntry& entry : listing.entries) {
    const bool linked = entry.kind == detail::EntryKind::LinkedFolder;
    if (entry.kind != detail::EntryKind::Folder && !linked) continue;
    Yield();
    if (entry.nativeName.size() >= PATH_MAX || HasUnsafeChars(QByteArrayView(entry.nativeName))) continue;
    if (linked && !state.followedLinks.insert({entry.device, entry.inode}).second) continue;
    subfolders.append(folder + entry.name + QDir::separator());
  }
  return listing.error;
}

void Scan(QStringList& folders, bool recurse, ScanState& state) {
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
  // One call per level of depth, not per folder: the walk is breadth-first.
  if (recurse && !subfolders.isEmpty()) steps.Run(114, [&] { Scan(subfolders, true, state); });
  for (const QString& subfolder : std::as_const(subfolders)) {
    if (!steps.Test(116, [&] { return IsFolder(subfolder); })) continue;
    steps.Run(116, [] { Yield(); });
    if (steps.Test(118, [&] { return MaySearch(subfolder); }))
      steps.Run(120, [&] { folders.append(subfolder); });
  }
}

}  // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse) {
  ScanState state;
  Scan(folders, recurse, state);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern) {
  QString path = folder;
  if (!path.endsWith(QDir::separator())) path += QDir::separator();
  const detail::FolderListing listing = detail::ReadFolder(path);
  if (listing.error == ENOENT || listing.error == ENOTDIR) return {};  // no folder, no names
  if (listing.error) throw Failure(QString::fromLocal8Bit(std::strerror(listing.error)));
  const detail::NameMatcher matcher(pattern);
  QStringList names;
  names.reserve(100);
  for (const detail::FolderEntry& entry : listing.entries) {
    // A name that is not valid UTF-8 could not be passed on, so it is never listed.
    if (entry.kind != detail::EntryKind::File || entry.name.isEmpty()) continue;
    if (matcher.Matches(entry.name)) names.append(entry.name);
  }
  return names;
}

void AddFolderFiles(const QString& root, const QString& pattern,
                    const std::function<void(const QString&)>& appendFile) {
  const QChar separator = QDir::separator();
  QStringList folders{FolderSetEntry(root, separator)};
  GetSubDirectories2016(folders, true);
  for (const QString& entry : std::as_const(folders)) {
    const QStringList names = GetFilesInFolder(entry.chopped(1), pattern);
    for (const QString& name : names) {
      if (name.startsWith(QLatin1Char('~'))) continue;  // an office's lock file
      const QString path = FilePathIn(entry, name, separator);
      if (!IsFile(path)) continue;
      // Only a hidden name can carry the value 34.
      if (name.startsWith(QLatin1Char('.')) && IsSkippedFileValue(AttributeValue(path))) continue;
      appendFile(NormalizePath(path));
    }
  }
}

}  // namespace vm
