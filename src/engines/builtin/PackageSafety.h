#pragma once
// The checks a package passes before anything heavier than this engine reads
// it: a regular file (not a named pipe or a device), of a sane size, and no ZIP
// bomb, and properties and a manifest of sane shape. The office engine runs them too, so that a hostile file is refused in
// words instead of taking the office's memory.
#include <QString>

namespace vm::engines::builtin {

// The caps it checks against are those of zip/Limits.h.
// Throws vm::Failure ("The file "x" ...") when path fails a check. A file that
// is no ZIP package passes the ZIP checks: whoever reads it says what it is.
void CheckPackageIsSafe(const QString& path);

}  // namespace vm::engines::builtin
