/*
 * Finds entries whose Unicode-Path extra field names them otherwise than their directory record
 * stores them, and refuses such packages with a vm::Failure. UnicodePathName walks one record's
 * extra block field by field. FindNameClash looks at every central-directory signature in the
 * bytes and hands each record's stored name and extra block to it. RefuseNameClash throws on the
 * first clash; its file form maps the file read-only so that the same scan runs over it without
 * reading it into memory.
 */
#include "engines/builtin/zip/StoredNames.h"

#include <sys/mman.h>

#include <QString>
#include <cerrno>

#include "engines/builtin/zip/ZipSources.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// The extra-field ID of the Unicode-Path field.
constexpr quint16 kUnicodePathField = 0x7075;
// The fixed part of a central directory record; the name, then the extra block, follow it.
constexpr qint64 kCentralSize = 46;

// Little-endian, as ZIP stores its numbers; the bytes go through unsigned char so that values
// above 0x7f do not sign-extend.
quint16 Get16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<quint16>(b[0] | (b[1] << 8));
}
quint32 Get32(const char* at) { return quint32(Get16(at)) | (quint32(Get16(at + 2)) << 16); }

}  // namespace

std::optional<QByteArray> UnicodePathName(QByteArrayView stored, QByteArrayView extra) {
  // Each field is a 2-byte ID and a 2-byte length followed by that many bytes; the walk stops once
  // fewer than 4 bytes remain for a field header.
  for (qsizetype at = 0; at + 4 <= extra.size();) {
    const quint16 id = Get16(extra.data() + at);
    // A length that runs past the block is cut to what is left, so a truncated field is read no
    // further than extra.
    const qsizetype length =
        std::min<qsizetype>(Get16(extra.data() + at + 2), extra.size() - at - 4);
    const char* field = extra.data() + at + 4;
    if (id == kUnicodePathField) {
      // The field holds a version byte, the CRC of the stored name, then the name; length 5 gives
      // an empty name. Only the first Unicode-Path field counts: if its version or CRC is wrong,
      // the result is none, even when a later field would pass.
      if (length < 5 || field[0] != 1 || Get32(field + 1) != Crc32(stored)) return std::nullopt;
      return QByteArray(field + 5, length - 5);
    }
    // A field of length 9 at offset 0 puts the next field header at 13.
    at += 4 + length;
  }
  return std::nullopt;
}

std::optional<NameClash> FindNameClash(QByteArrayView package) {
  const QByteArrayView signature("PK\x01\x02", 4);
  for (qsizetype at = package.indexOf(signature); at >= 0;
       at = package.indexOf(signature, at + 1)) {
    // No later signature can have a whole fixed part either, so the scan ends.
    if (at + kCentralSize > package.size()) break;
    const char* record = package.data() + at;
    const qsizetype nameLength = Get16(record + 28);
    const qsizetype extraLength = Get16(record + 30);
    // A name that runs past the end skips only this signature; a later one may still be a whole
    // record.
    if (at + kCentralSize + nameLength > package.size()) continue;
    const QByteArrayView stored(record + kCentralSize, nameLength);
    // The extra block is cut at the package's end, as UnicodePathName also guards its own fields.
    const QByteArrayView extra =
        package.sliced(at + kCentralSize + nameLength)
            .first(
                std::min<qsizetype>(extraLength, package.size() - at - kCentralSize - nameLength));
    const std::optional<QByteArray> named = UnicodePathName(stored, extra);
    // A field that merely repeats the stored name is no clash.
    if (named && *named != stored) return NameClash{stored.toByteArray(), *named};
  }
  return std::nullopt;
}

QString DescribeNameClash(const NameClash& clash) {
  return QStringLiteral(
             "its entry \"%1\" is named \"%2\" by a Unicode-Path extra field, and "
             "programs differ on which name counts")
      .arg(QString::fromUtf8(clash.stored), QString::fromUtf8(clash.unicodePath));
}

void RefuseNameClash(QByteArrayView package, const QString& name) {
  if (const std::optional<NameClash> clash = FindNameClash(package))
    throw Failure(QStringLiteral("The file \"%1\" is an ambiguous package: %2.")
                      .arg(name, DescribeNameClash(*clash)));
}

void RefuseNameClash(int fd, qint64 size, const QString& name) {
  void* mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED)
    throw Failure(
        QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name, qt_error_string(errno)));
  // The mapping is released whether or not the scan throws; the Failure then goes on to the
  // caller.
  try {
    RefuseNameClash(QByteArrayView(static_cast<const char*>(mapped), size), name);
  } catch (...) {
    ::munmap(mapped, static_cast<size_t>(size));
    throw;
  }
  ::munmap(mapped, static_cast<size_t>(size));
}

}  // namespace vm::engines::builtin
