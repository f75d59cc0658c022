#pragma once
// New and replaced entries of a package libzip is about to write: small XML
// stored, larger deflated here, with the times a package's readers expect.
#include <zip.h>

#include <QByteArray>
#include <ctime>
#include <list>
#include <optional>

namespace vm::engines::builtin {

// Holds the buffers that new entries read from until the archive is written.
using Buffers = std::list<QByteArray>;

// An entry's time, or now when it has none.
std::time_t TimeOf(zip_t* archive, qint64 index);
// A new entry, at the end. False (the archive's error set) on failure.
bool AddEntry(zip_t* archive, const char* name, const QByteArray& bytes, Buffers& buffers,
              std::time_t modified);
// New data for an entry, in its place and with its name; it keeps its time
// unless given one. False (the archive's error set) on failure.
bool ReplaceEntry(zip_t* archive, qint64 index, const QByteArray& bytes, Buffers& buffers,
                  std::optional<std::time_t> modified = std::nullopt);

}  // namespace vm::engines::builtin
