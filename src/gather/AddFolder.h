#pragma once
// The folder scan: a folder tree becomes the list of folders beneath it, level by
// level, and then the matching files of those folders are appended to the list.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "gather/FolderAttributes.h"

namespace vm {

// The folder set's entry for a folder: its path with one trailing separator. A
// root already ends in one ("/", "D:\") and keeps it alone, so nothing formed
// from its entry, a subfolder's or a file's path, starts with a doubled one.
inline QString FolderSetEntry(const QString& folder, QChar separator) {
  return folder.endsWith(separator) ? folder : folder + separator;
}
// The path of a file listed for an entry.
inline QString FilePathIn(const QString& entry, const QString& name, QChar separator) {
  return FolderSetEntry(entry, separator) + name;
}

// The wildcard patterns that take the files of these extensions ("ods" gives
// "*.ods").
QStringList ExtensionPatterns(const QStringList& extensions);

// The names of the files in a folder that match a wildcard pattern ("*.ods",
// "*.*"; '*' and '?', case-insensitive), sorted by name without regard to case.
// A missing folder gives no names; a folder that cannot be read fails.
QStringList GetFilesInFolder(const QString& folder, const QString& pattern);

// A path the scan meets that cannot be named in text, since it is not valid
// UTF-8: as the file system's bytes.
using UndecodablePath = std::function<void(const QByteArray& path)>;

// Appends to the folder set (every entry ends in a separator) every folder
// beneath its entries that may be searched, breadth-first. Entries that cannot
// be entered or listed, for whatever reason, and entries on a pseudo file
// system are removed; the set's own entries count as visited, so a link back
// to one of them is not followed. Other failures are reported in the error box
// under ErrorTag::kFolderScan and the scan goes on. A subfolder whose name is
// not valid UTF-8 is left out with everything beneath it: its path, with a
// trailing separator, goes to undecodableFolder when that is given.
void ListSearchableFolders(QStringList& folders, bool recurse,
                           const UndecodablePath& undecodableFolder = {});

// Scans the tree under root (no trailing separator but for a root folder) and
// passes every file that matches one of the patterns, path cleaned, to
// appendFile, folder by folder and in each folder by name. A folder whose
// files cannot be listed is passed over in silence, like one the scan left
// out. What cannot be named in text goes, when given, to undecodable (a
// matching file) and undecodableFolder (a folder left out with its files).
void AddFolderFiles(const QString& root, const QStringList& patterns,
                    const std::function<void(const QString&)>& appendFile,
                    const UndecodablePath& undecodable = {},
                    const UndecodablePath& undecodableFolder = {});
// The same for one pattern.
void AddFolderFiles(const QString& root, const QString& pattern,
                    const std::function<void(const QString&)>& appendFile,
                    const UndecodablePath& undecodable = {});

// A path that is not valid UTF-8, readable: each byte that is no part of
// valid text as \xNN.
QString ShownBytes(const QByteArray& path);
// The box that names the files and the folders a scan left out for their
// names (shown by ShownBytes), the first twenty of each.
QString LeftOutNamesText(const QStringList& files, const QStringList& folders = {});

// Kernel and system views mounted as folders (proc, sysfs, cgroup, devpts,
// debugfs and the like), judged by the statfs type: they hold no documents,
// and /proc alone leads back into every folder through each process's root
// and working folder.
bool IsPseudoFileSystem(std::uint32_t statfsType);
// Lets a test give a folder a file system type (0: ask the system). Returns
// the function it replaces, as does the next.
std::function<std::uint32_t(const QString& folder)> SetFileSystemTypeForTest(
    std::function<std::uint32_t(const QString& folder)> type);

// Lets a test make the listing of a folder fail with an errno (0: list it), so
// a refused folder can be tested also where the tests run as root.
std::function<int(const QString& folder)> SetListingFaultForTest(
    std::function<int(const QString& folder)> fault);

}  // namespace vm
