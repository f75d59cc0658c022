#pragma once
// Reading one folder's entries as the file system names them (bytes), for the
// scan and the file listing. Internal to gather.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "gather/FolderAttributes.h"

namespace vm::detail {

enum class EntryKind { Folder, LinkedFolder, File, Other };

struct FolderEntry {
  QByteArray nativeName;
  QString name;                       // empty when nativeName is not valid UTF-8
  EntryKind kind = EntryKind::Other;  // Folder, LinkedFolder or File
  dev_t device = 0;                   // the link target's identity, for LinkedFolder
  ino_t inode = 0;
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // sorted by name, case-insensitively
  int error = 0;                     // errno of entering, opening or reading; 0 when complete
  bool pseudoFileSystem = false;     // the kernel's own view of itself: not read at all
  bool Complete() const { return error == 0 && !pseudoFileSystem; }
};

enum class Wanted { Folders, Files };
// Lists the subfolders (a link to a folder counts) or the regular files (a
// link to one counts) of a folder, "." and ".." left out. Entries read before
// a failure are kept. A folder this user may read but not enter fails with
// EACCES, since none of its entries could be opened.
FolderListing ReadFolder(const QString& folder, Wanted wanted);

// The bytes the file system uses for a path.
QByteArray NativePath(const QString& path);
// A name as text, or an empty text when it is not valid UTF-8.
QString DecodeName(const QByteArray& nativeName);

// The fault a test has set for listing this folder, or 0.
int ListingFault(const QString& folder);

// The statfs type of the open folder, or the one a test has set for it.
std::uint32_t FileSystemTypeOf(int folderFd, const QString& folder);

}  // namespace vm::detail
