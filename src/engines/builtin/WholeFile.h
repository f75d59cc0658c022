#pragma once
// A document file read into memory whole, with what a later save checks that
// the file still is.
#include <QByteArray>
#include <QString>

#include "engine/SourceIdentity.h"

namespace vm::engines::builtin {

struct WholeFile {
  QByteArray bytes;
  engine::SourceIdentity source;
};

// Reads the regular file at path, of at most limit bytes. Never blocks on a
// named pipe. Throws vm::Failure ("The file "name" ...") in words; tooLarge
// completes that sentence for a file over limit.
WholeFile ReadWholeFile(const QString& path, qint64 limit, const QString& tooLarge);

}  // namespace vm::engines::builtin
