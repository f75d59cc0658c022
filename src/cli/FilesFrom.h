#pragma once
// File names read from a list (--files-from), as `find -print` or
// `find -print0` writes them.
#include <QString>
#include <QStringList>

namespace vm::cli {

// The names in the file at from ("-": standard input), one a line or, with
// nulls, separated by NUL bytes; empty entries are dropped, nothing else is
// trimmed. Throws UsageError when the list cannot be read.
QStringList ReadFileList(const QString& from, bool nulls);

// The same, from the list's bytes.
QStringList SplitFileList(const QByteArray& bytes, bool nulls);

}  // namespace vm::cli
