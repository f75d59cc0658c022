#pragma once
// An entry's name is the one its directory record stores. A Unicode-Path
// extra field may give the entry another: libzip reads that one in its
// place, the office the stored one, so a package whose field names an entry
// anew reads as two different packages. The plain reader keeps stored names;
// a package left to libzip is refused where the two names differ.
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vm::engines::builtin {

// The name the first Unicode-Path field among extra gives an entry stored as
// stored, as libzip takes it: version 1, and a CRC that matches the stored
// name. None where there is no such field.
std::optional<QByteArray> UnicodePathName(QByteArrayView stored, QByteArrayView extra);

struct NameClash {
  QByteArray stored;
  QByteArray unicodePath;
};
// The first directory record among package's bytes whose Unicode-Path field
// names its entry otherwise than it is stored. Every record signature is
// looked at, wherever a reader might find its directory.
std::optional<NameClash> FindNameClash(QByteArrayView package);
// "its entry "content.xml" is named "meta.xml" by a Unicode-Path extra field"
QString DescribeNameClash(const NameClash& clash);

// Throws vm::Failure ("The file "name" is an ambiguous package: ...") where a
// package's names clash so: a change made through libzip would change another
// document than the office shows.
void RefuseNameClash(QByteArrayView package, const QString& name);
// The same for a package in the open file fd, too large to read whole.
void RefuseNameClash(int fd, qint64 size, const QString& name);

}  // namespace vm::engines::builtin
