#pragma once
// The checks a package passes before anything heavier than this engine reads
// it: a regular file (not a named pipe or a device), of a sane size, and no ZIP
// bomb, and properties and a manifest of sane shape. The office engine runs them too, so that a hostile file is refused in
// words instead of taking the office's memory.
#include <QString>

namespace vm::engines::builtin {

// No spreadsheet comes near these; hostile files go far past them.
inline constexpr qint64 kMaxPackageBytes = 1LL << 30;
inline constexpr qint64 kMaxInflatedTotal = 2LL << 30;
// An entry may inflate this much before its ratio counts...
inline constexpr qint64 kRatioFreeBytes = 16LL << 20;
// ...and past that only by this factor: real XML compresses 10 to 50 times.
inline constexpr qint64 kMaxInflationRatio = 200;

// meta.xml and the manifest hold a few levels and a few hundred elements; an
// office reading a million nested ones runs out of memory and ends.
inline constexpr int kMaxXmlDepth = 64;
inline constexpr qint64 kMaxXmlElements = 200000;

// Throws vm::Failure ("The file "x" ...") when path fails a check. A file that
// is no ZIP package passes the ZIP checks: whoever reads it says what it is.
void CheckPackageIsSafe(const QString& path);

}  // namespace vm::engines::builtin
