#pragma once
// Replaces a file so that a crash, a kill or a full disk leaves either the old
// file or the complete new one, never half of one.
#include <QString>
#include <functional>

namespace vm::office::builtin {

// Calls write with a new, empty hidden file in target's folder (open for
// writing; the caller's to write, not to close), flushes what it wrote to disk
// and renames it over target. An existing
// target keeps its permissions; a new one gets the usual ones. When anything
// fails the temporary file is removed, target is untouched, and vm::Failure
// says why.
void ReplaceDurably(const QString& target, const std::function<void(int fd)>& write);

}  // namespace vm::office::builtin
