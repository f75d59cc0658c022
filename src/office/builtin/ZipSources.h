#pragma once
// Two libzip sources of our own: one that writes a new archive straight into
// an open file, and one that hands over an entry already deflated.
#include <zip.h>

#include <QByteArray>
#include <ctime>

namespace vm::office::builtin {

// Writes the archive into fd, so that it lands in the temporary file the
// durable replace made (libzip's own file target would make and rename a
// temporary file of its own). The caller keeps fd and closes it. Returns null
// (error set) when the source cannot be made.
zip_source_t* MakeZipFileTarget(int fd, zip_error_t* error);

// An entry's bytes, deflated here with a stream kept for the next entry:
// setting up a fresh deflate stream for a small meta.xml costs more than the
// rest of a save. Null (error set) on failure.
zip_source_t* MakeDeflatedSource(const QByteArray& bytes, std::time_t modified, zip_error_t* error);

}  // namespace vm::office::builtin
