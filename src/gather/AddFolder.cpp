#include "gather/AddFolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gather/FolderListing.h"
#include "gather/NormalizePath.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Texts.h"
#include "shell/Yield.h"

namespace vm {
namespace {

// The folders the scan started from and those links have led to, by device
// and inode: a link to one of them is not followed again, so a loop is walked
// once and never endlessly, and a link back to the chosen folder adds nothing
// twice.
struct ScanState {
  std::set<std::pair<dev_t, ino_t>> visited;
  UndecodablePath undecodableFolder;  // told of each folder left out for its name
};

void MarkVisited(const QStringList& folders, ScanState& state) {
  for (const QString& folder : folders) {
    struct stat info {};
    if (stat(detail::NativePath(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
      state.visited.insert({info.st_dev, info.st_ino});
  }
}

constexpr qint64 kListingYieldMilliseconds = 40;

bool TooLong(const QString& path) { return detail::NativePath(path).size() >= PATH_MAX; }

bool MaySearch(const QString& folder) {
  const bool root = IsRootFolder(folder);
  return MaySearchFolder(root, AttributeValue(folder));
}

// Appends the subfolders of folder that may be collected; returns false when
// the folder could not be entered or listed whole, or is a pseudo file system
// (what was listed before a failure stays appended).
bool EnumerateSubfolders(const QString& folder, QStringList& subfolders, ScanState& state) {
  const detail::FolderListing listing = detail::ReadFolder(folder, detail::Wanted::Folders);
  for (const detail::FolderEntry& entry : listing.entries) {
    const bool linked = entry.kind == detail::EntryKind::LinkedFolder;
    Yield();
    if (entry.nativeName.size() >= PATH_MAX) continue;
    if (entry.name.isEmpty()) {
      // Not valid UTF-8: everything beneath it is lost to the list, so it is named.
      if (state.undecodableFolder)
        state.undecodableFolder(QFile::encodeName(folder) + entry.nativeName + '/');
      continue;
    }
    if (HasUnsafeChars(entry.name)) continue;
    if (linked && !state.visited.insert({entry.device, entry.inode}).second) continue;
    subfolders.append(folder + entry.name + QDir::separator());
  }
  return listing.Complete();
}

// Returns how many of its own entries the set kept, before the deeper folders
// were appended behind them.
qsizetype Scan(QStringList& folders, bool recurse, ScanState& state) {
  Steps steps(ErrorTag::kFolderScan);
  QStringList subfolders;
  steps.Pass(100);
  const QStringList entries = folders;  // removals below must not shift the walk
  for (const QString& folder : entries) {
    if (!steps.Test(102, [&] { return IsFolder(folder); })) continue;
    if (steps.Test(104, [&] { return TooLong(folder); })) continue;
    steps.Run(106, [] { Yield(); });
    if (!steps.Test(108, [&] { return MaySearch(folder); })) continue;
    // A folder that cannot be entered or listed, for whatever reason (refused,
    // gone, or a kernel view such as /proc/<pid>/net that fails with EINVAL),
    // leaves the set, so that no later step tries it again.
    bool listed = true;
    steps.Run(110, [&] { listed = EnumerateSubfolders(folder, subfolders, state); });
    if (!listed) {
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

// The files of one folder, as GetFilesInFolder lists them, with the listing's
// outcome.
struct FileNames {
  QStringList names;
  QList<QByteArray> undecodable;  // matching names that are not valid UTF-8, as bytes
  detail::FolderListing listing;
};

// Whether a name that is no text matches pattern ("*" or "*.ext", the only
// ones such a name is asked for), judged on its bytes.
bool BytesMatch(const QByteArray& name, const QString& pattern) {
  if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) return true;
  if (!pattern.startsWith(QLatin1String("*."))) return false;
  return name.toLower().endsWith(pattern.mid(1).toLower().toUtf8());
}

// Matches a name against any of several patterns.
class AnyPattern {
 public:
  explicit AnyPattern(const QStringList& patterns) : patterns_(patterns) {
    for (const QString& pattern : patterns) matchers_.emplace_back(pattern);
  }
  bool Matches(const QString& name) const {
    return std::any_of(matchers_.begin(), matchers_.end(),
                       [&](const detail::NameMatcher& matcher) { return matcher.Matches(name); });
  }
  bool MatchesBytes(const QByteArray& name) const {
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&](const QString& pattern) { return BytesMatch(name, pattern); });
  }

 private:
  QStringList patterns_;
  std::vector<detail::NameMatcher> matchers_;
};

FileNames ListFiles(const QString& folder, const QStringList& patterns) {
  const QString path = FolderSetEntry(folder, QDir::separator());
  FileNames result;
  result.listing = detail::ReadFolder(path, detail::Wanted::Files);
  if (!result.listing.Complete()) return result;
  const AnyPattern matcher(patterns);
  result.names.reserve(100);
  // Only regular files are listed, so every name passes the file test; a name
  // that is not valid UTF-8 could not be passed on and is never listed.
  for (const detail::FolderEntry& entry : result.listing.entries) {
    if (!entry.name.isEmpty() && matcher.Matches(entry.name)) result.names.append(entry.name);
    if (entry.name.isEmpty() && !entry.nativeName.isEmpty() &&
        matcher.MatchesBytes(entry.nativeName))
      result.undecodable.append(entry.nativeName);
  }
  return result;
}

}  // namespace

QStringList ExtensionPatterns(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
  return patterns;
}

void ListSearchableFolders(QStringList& folders, bool recurse,
                           const UndecodablePath& undecodableFolder) {
  ScanState state;
  state.undecodableFolder = undecodableFolder;
  MarkVisited(folders, state);
  Scan(folders, recurse, state);
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern) {
  FileNames files = ListFiles(folder, {pattern});
  const int error = files.listing.error;
  // No folder, or a kernel view: no documents.
  if (error == ENOENT || error == ENOTDIR || files.listing.pseudoFileSystem) return {};
  if (error) throw Failure(QString::fromLocal8Bit(std::strerror(error)));
  return files.names;
}

void AddFolderFiles(const QString& root, const QString& pattern,
                    const std::function<void(const QString&)>& appendFile,
                    const UndecodablePath& undecodable) {
  AddFolderFiles(root, QStringList{pattern}, appendFile, undecodable);
}

void AddFolderFiles(const QString& root, const QStringList& patterns,
                    const std::function<void(const QString&)>& appendFile,
                    const UndecodablePath& undecodable, const UndecodablePath& undecodableFolder) {
  const QChar separator = QDir::separator();
  QStringList folders{FolderSetEntry(root, separator)};
  ListSearchableFolders(folders, true, undecodableFolder);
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
    // test already, a moment ago. A folder that went away or turned
    // unreadable since the scan is passed over like one the scan left out.
    const FileNames files = ListFiles(entry, patterns);
    if (undecodable)
      for (const QByteArray& name : files.undecodable)
        undecodable(QFile::encodeName(entry) + name);
    for (const QString& name : files.names) {
      if (name.startsWith(QLatin1Char('~'))) continue;  // an office's lock file
      const QString path = FilePathIn(entry, name, separator);
      // Only a hidden name can carry the value 34.
      if (name.startsWith(QLatin1Char('.')) && IsSkippedFileValue(AttributeValue(path))) continue;
      appendFile(NormalizePath(path, separator));
    }
  }
}

QString ShownBytes(const QByteArray& path) {
  QString shown;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  for (qsizetype i = 0; i < path.size();) {
    qsizetype length = 1;
    const auto lead = static_cast<unsigned char>(path[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    const QByteArray piece = path.mid(i, length);
    const QString text = decoder.decode(piece);
    if (lead < 0x80 || (piece.size() == length && !text.contains(QChar::ReplacementCharacter))) {
      shown += text;
      i += length;
    } else {
      shown += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
      ++i;
    }
  }
  return shown;
}

namespace {

QString NamedList(const QString& heading, const QStringList& shown) {
  constexpr int kNamed = 20;  // a box stays on the screen
  QString text = heading.arg(shown.size());
  for (const QString& name : shown.mid(0, kNamed)) text += QLatin1Char('\n') + name;
  if (shown.size() > kNamed) text += QLatin1Char('\n') + Text::kNamesNotTextMore.arg(shown.size() - kNamed);
  return text;
}

}  // namespace

QString LeftOutNamesText(const QStringList& files, const QStringList& folders) {
  QStringList parts;
  if (!files.isEmpty()) parts << NamedList(Text::kNamesNotText, files);
  if (!folders.isEmpty()) parts << NamedList(Text::kFolderNamesNotText, folders);
  return parts.join(QStringLiteral("\n\n"));
}

}  // namespace vm
