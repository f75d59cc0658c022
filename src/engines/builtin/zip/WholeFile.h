#pragma once
// Opening a document file for reading, and reading one into memory whole,
// with what a later save checks that the file still is.
#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "save/SourceIdentity.h"

namespace vm::engines::builtin {

// A regular file open for reading (the caller's to close) and what fstat
// said of it.
struct OpenedFile {
  int fd;
  struct stat info;
  engine::SourceIdentity source;
};

// Opens the file at path without blocking on a named pipe. Throws
// vm::Failure ("The file "name" ...") for what cannot be opened or is no
// regular file.
OpenedFile OpenRegularFile(const QString& path);

// Up to size bytes of fd from where it stands; none when reading fails
// (errno says why).
std::optional<QByteArray> ReadUpTo(int fd, qint64 size);

struct WholeFile {
  QByteArray bytes;
  engine::SourceIdentity source;
};

// Reads the regular file at path, of at most limit bytes. Throws vm::Failure
// in words; tooLarge completes "The file "name" ..." for a file over limit.
WholeFile ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge);

}  // namespace vm::engines::builtin
