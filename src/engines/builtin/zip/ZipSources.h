#pragma once
// Two libzip sources of our own: one that rewrites a package straight into an
// open file, and one that hands over an entry already deflated.
#include <zip.h>

#include <QByteArray>
#include <ctime>
#include <optional>

namespace vm::engines::builtin {

class RewritableSource;

// A source for libzip to open a package over and write it anew: it reads the
// package from input (which it takes over, and frees even when it fails) and
// writes to what WriteTo names. Written into the temporary file the durable
// replace made (libzip's own file target would make and rename a temporary
// file of its own), or into memory. With a null input it is a new, empty
// archive. Returns null (error set) when the source cannot be made; made
// lives as long as the source.
zip_source_t* MakeRewritableSource(zip_source_t* input, RewritableSource** made,
                                   zip_error_t* error);
// Before zip_close: into fd (which the caller keeps and closes) or, when
// memory is given, into memory.
void WriteTo(RewritableSource* source, int fd, QByteArray* memory);

// An entry's bytes, deflated here with a stream kept for the next entry:
// setting up a fresh deflate stream for a small meta.xml costs more than the
// rest of a save. Null (error set) on failure.
zip_source_t* MakeDeflatedSource(const QByteArray& bytes, std::time_t modified, zip_error_t* error);

// Raw deflate data inflated with a stream kept for the next entry, as long as
// it comes out exactly size bytes long with that CRC; none otherwise (the
// caller reads the entry the long way then, which says what is wrong).
std::optional<QByteArray> InflateExactly(QByteArrayView deflated, qint64 size, quint32 crc);

// Raw deflate data, as a ZIP entry holds it, made with the kept stream; none
// when zlib fails.
std::optional<QByteArray> DeflateRaw(const QByteArray& bytes);

quint32 Crc32(QByteArrayView bytes);

}  // namespace vm::engines::builtin
