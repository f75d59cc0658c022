/*
 * Gives PackageEntries two readers: PlainEntries over a PlainZip's parsed directory and
 * LibzipEntries over an archive libzip opened from the same bytes. ReadEitherWay runs check over
 * the plain reader first, and goes straight to libzip where PlainZip::Read refuses the bytes.
 * Where a plain read fails mid-check, PlainEntries throws LeaveToLibzip, which unwinds out of
 * check, and check then runs again from its start over libzip. locate serves both readers with the
 * same case-insensitive scan.
 */
#include "engines/builtin/zip/PackageEntries.h"

#include <zip.h>

#include <memory>

#include "engines/builtin/zip/StoredNames.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// Thrown where the plain reader gives up on an entry: libzip reads the
// package again and says what is wrong.
struct LeaveToLibzip {};

class PlainEntries final : public PackageEntries {
 public:
  explicit PlainEntries(const PlainZip& zip) : zip_(zip) {}
  qint64 count() const override { return qint64(zip_.entries().size()); }
  QByteArray name(qint64 i) const override { return entry(i).name.toByteArray(); }
  // Bit 0 of the ZIP general-purpose flags marks an encrypted entry.
  bool encrypted(qint64 i) const override { return entry(i).flags & 1; }
  std::optional<QByteArray> read(qint64 i, qint64 limit) const override {
    std::optional<QByteArray> data = zip_.Content(entry(i), limit);
    // Returns no empty result: an entry over limit or with bad data throws instead, so check is
    // abandoned and repeated over libzip, which gives the answer there.
    if (!data) throw LeaveToLibzip();
    return data;
  }

 private:
  const PlainZipEntry& entry(qint64 i) const { return zip_.entries()[std::size_t(i)]; }
  const PlainZip& zip_;
};

class LibzipEntries final : public PackageEntries {
 public:
  explicit LibzipEntries(zip_t* archive) : archive_(archive) {}
  qint64 count() const override { return zip_get_num_entries(archive_, 0); }
  QByteArray name(qint64 i) const override {
    const char* name = zip_get_name(archive_, zip_uint64_t(i), 0);
    return name ? QByteArray(name) : QByteArray();
  }
  bool encrypted(qint64 i) const override {
    zip_stat_t stat;
    return zip_stat_index(archive_, zip_uint64_t(i), 0, &stat) == 0 &&
           (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
  }
  std::optional<QByteArray> read(qint64 index, qint64 limit) const override {
    zip_stat_t stat;
    // The stated size is checked against limit before the buffer is allocated, so a false size
    // cannot make it allocate more.
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(limit))
      return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    zip_int64_t got = file ? zip_fread(file, data.data(), stat.size) : -1;
    // Reading on to the end is what makes libzip check the CRC.
    char past = 0;
    // One more byte must read as 0 (end of data); a byte more or an error, a CRC mismatch
    // included, fails the read.
    if (got == zip_int64_t(stat.size) && zip_fread(file, &past, 1) != 0) got = -1;
    if (file) zip_fclose(file);
    if (got != zip_int64_t(stat.size)) return std::nullopt;
    return data;
  }

 private:
  zip_t* archive_;
};

struct ArchiveCloser {
  // zip_discard closes without writing anything back, which suits an archive opened read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

}  // namespace

qint64 PackageEntries::locate(const QByteArray& wanted) const {
  // The first match wins, so of two names differing only in case the earlier index is returned.
  for (qint64 i = 0; i < count(); ++i)
    if (name(i).compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

std::optional<PlainZip> ReadEitherWay(const QByteArray& bytes, const QString& name,
                                      const std::function<void(const PackageEntries&)>& check) {
  // Most packages are plain ZIPs, which the engine reads itself: libzip's
  // opening and its inflating of each entry cost more than the rest.
  if (std::optional<PlainZip> plain = PlainZip::Read(bytes)) {
    try {
      check(PlainEntries(*plain));
      return plain;
    } catch (const LeaveToLibzip&) {
    }
  }
  RefuseNameClash(bytes, name);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(
      bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  Archive archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
  // Copied before zip_error_fini, which releases the error's message.
  const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
  zip_error_fini(&error);
  if (!archive) {
    // Only on failure: an opened archive owns its source and frees it with the archive.
    if (source) zip_source_free(source);
    throw Failure(QStringLiteral("The file \"%1\" is a damaged package: %2.").arg(name, text));
  }
  check(LibzipEntries(archive.get()));
  return std::nullopt;
}

}  // namespace vm::engines::builtin
