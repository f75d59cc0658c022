#pragma once
// Files for the command line's tests.
#include <QByteArray>
#include <QString>

namespace vm::cli::test {

// The shared corpus of real spreadsheets, or empty when this clone has none.
QString CorpusDir();
// Writes a file with the given bytes, creating folders on the way.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace vm::cli::test
