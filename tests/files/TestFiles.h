#pragma once
// Files for every test program, the command line's included: Qt Core only,
// so that tests which must not link the widgets can use them too.
#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace vm::test {

// A copy, this test program's own, of the shared corpus of real documents;
// empty when this clone has none beside it.
QString CorpusDir();
// Adds an (empty) document signature to the OpenDocument package at path, as
// a signing office stores one; false when the package cannot be changed.
bool AddDocumentSignature(const QString& path);
// Writes a file with the given bytes, creating folders on the way. A file
// that is there already is rewritten in place (the same file, as another
// program's edit would leave it).
void WriteFile(const QString& path, const QByteArray& bytes);
// The same, and the file's permissions set to mode.
void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode);
// The file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path);
// The same, telling a missing file from an empty one: "<absent>" for it.
QByteArray ReadFileOrAbsent(const QString& path);
// The permission bits (07777) of path itself, not of what a link names.
mode_t ModeOf(const QString& path);
// Whether path itself (not what a link names) is a regular file.
bool IsRegularFile(const QString& path);
// Returns once a file changed now gets a change time after that of the file
// at path: file systems stamp times by a coarse clock, and a rewrite within
// the same tick leaves the change time as it was. Writes a probe file in the
// same folder until then (bounded; false when the clock never moved).
bool WaitForFileTimesToPass(const QString& path);

}  // namespace vm::test
