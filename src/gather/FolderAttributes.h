#pragma once
// What the scan asks of one path or name: its attribute value as a Windows
// file system would give it, whether it is a root, whether a folder name is safe to enter,
// and whether a name matches a listing wildcard.
#include <QByteArrayView>
#include <QChar>
#include <QRegularExpression>
#include <QString>

namespace vm {

// File attribute bits, as the Windows design tests them. On Linux: hidden is a
// name beginning with '.', system never occurs, a reparse point is a symbolic
// link, read-only means the permission bits give this user no write access, and
// archive marks any regular file.
enum AttributeBit : int {
  kReadOnly = 1,
  kHidden = 2,
  kSystem = 4,
  kDirectory = 16,
  kArchive = 32,
  kReparsePoint = 1024,
};

// What the file system says about one path, before it is turned into bits.
struct PathFacts {
  bool hiddenName = false;
  bool isLink = false;
  bool isFolder = false;       // after following a link
  bool isRegularFile = false;  // after following a link
  bool writable = false;       // by this user, from the permission bits
};
int AttributeValueOf(const PathFacts& facts);
// The whole attribute value of a path (a trailing separator is ignored, so a
// link is seen as a link). Fails with "Path not found" when nothing is there.
int AttributeValue(const QString& path);

// Folders that are hidden and system (with or without a reparse point) are
// neither searched nor collected; a root always is.
inline bool IsShieldedFolderValue(int value) { return value == 22 || value == 1046; }
// Hidden archive files are not added.
inline bool IsSkippedFileValue(int value) { return value == 34; }

// A root: "/" (any run of them) on Linux, a drive such as "D:\" on Windows.
bool IsRootFolder(const QString& path, QChar separator);
bool IsRootFolder(const QString& path);
inline bool MaySearchFolder(bool isRoot, int attributeValue) {
  return isRoot || !IsShieldedFolderValue(attributeValue);
}

// A folder name the scan does not enter: not valid UTF-8, or holding a code
// point below 32, from 127 to 159, or '?'. The empty name is safe.
bool HasUnsafeChars(QByteArrayView nativeName);
bool HasUnsafeChars(const QString& name);

// True when a name matches a wildcard pattern ("*.ods", "*.*"; '*' and '?'),
// without regard to case.
bool MatchesPattern(const QString& name, const QString& pattern);

namespace detail {

// A directory-listing wildcard ('*', '?'), case-insensitive.
class NameMatcher {
 public:
  explicit NameMatcher(const QString& pattern);
  bool Matches(const QString& name) const;

 private:
  bool everything_;
  QString suffix_;
  QRegularExpression wildcard_;
};

}  // namespace detail
}  // namespace vm
