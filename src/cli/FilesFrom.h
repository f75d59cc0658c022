#pragma once
// File names read from a list (--files-from), as `find -print` or
// `find -print0` writes them.
#include <QString>
#include <QStringList>

namespace vm::cli {

struct FileList {
  QStringList names;
  // Listed names that are not valid UTF-8 text, which this program cannot
  // work with: shown with each such byte as \xNN, never opened as another name.
  QStringList undecodable;
};

// The names in the file at from ("-": standard input), one a line or, with
// nulls, separated by NUL bytes; empty entries are dropped, nothing else is
// trimmed. Throws UsageError when the list cannot be read, or when a line
// holds a NUL byte without nulls: a list meant for --null read by lines
// would join names into one that opens another file. An entry longer than a
// path may be, or more entries than limits::kListEntries, are refused as
// soon as they are met, without reading the list further.
FileList ReadFileList(const QString& from, bool nulls);

// The same, from the list's bytes.
FileList SplitFileList(const QByteArray& bytes, bool nulls,
                       const QString& from = QStringLiteral("-"));

}  // namespace vm::cli
