/*
 * Builds small ODF-style ZIP packages in memory with libzip for tests, and looks inside packages:
 * their raw stored entries, their inflated entries and a strict consistency check, plus file
 * helpers for fixtures and a corpus. MakeZip writes into an in-memory libzip source that it keeps
 * alive past zip_close, and ReadSource then copies the finished bytes out. ReadArchive opens a
 * read-only archive over its own copy of the bytes, and both RawEntries and Inflated read through
 * it. SmallPackage builds its manifest with ManifestXml and passes everything to MakeZip.
 */
#include "engines/builtin/Packages.h"

#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <list>
#include <stdexcept>

#include "support/TestEnvironment.h"

namespace vm::test {
namespace {

// Stats the source for its size, reads that many bytes, then shrinks the buffer to the count
// actually read; the caller still owns the source afterwards.
QByteArray ReadSource(zip_source_t* source) {
  QByteArray bytes;
  zip_stat_t stat;
  if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0)
    throw std::runtime_error("cannot read the new zip");
  bytes.resize(static_cast<qsizetype>(stat.size));
  const zip_int64_t got = zip_source_read(source, bytes.data(), stat.size);
  zip_source_close(source);
  bytes.resize(static_cast<qsizetype>(got));
  return bytes;
}

// Keeps its own copy of the zip bytes because the libzip buffer source is created with freep 0 and
// points into them, so they must live as long as the archive.
struct ReadArchive {
  explicit ReadArchive(const QByteArray& zip) : bytes(zip) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
      // A failed open leaves the source with us to free; after a successful open the archive owns
      // it and zip_discard releases it.
      zip_source_free(source);
      throw std::runtime_error("not a zip");
    }
  }
  ~ReadArchive() { zip_discard(archive); }
  // With ZIP_FL_COMPRESSED the buffer is sized by comp_size and receives the entry's bytes as
  // stored; otherwise it gets the full uncompressed size. A negative read count yields an empty
  // result.
  QByteArray Read(zip_uint64_t index, zip_flags_t flags) const {
    zip_stat_t stat;
    zip_stat_index(archive, index, 0, &stat);
    zip_file_t* file = zip_fopen_index(archive, index, flags);
    if (!file) throw std::runtime_error(zip_strerror(archive));
    QByteArray data(static_cast<qsizetype>((flags & ZIP_FL_COMPRESSED) ? stat.comp_size : stat.size),
                    Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, data.data(), static_cast<zip_uint64_t>(data.size()));
    zip_fclose(file);
    data.resize(static_cast<qsizetype>(std::max<zip_int64_t>(got, 0)));
    return data;
  }
  QByteArray bytes;
  zip_t* archive = nullptr;
};

}  // namespace

QByteArray MakeZip(const std::vector<ZipEntry>& entries, const QByteArray& comment) {
  zip_error_t error;
  zip_error_init(&error);
  // The target starts empty; zip_source_keep below adds a reference, so zip_close does not free it
  // and its written bytes can still be read before the final zip_source_free.
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* out = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  zip_source_keep(target);
  for (const ZipEntry& entry : entries) {
    // The entry source points into entry.data without copying, so the entries vector must outlive
    // zip_close.
    zip_source_t* source = zip_source_buffer(out, entry.data.constData(), entry.data.size(), 0);
    const zip_int64_t index = zip_file_add(out, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
    // Stored entries, such as the mimetype, get no compression; all others are deflated.
    zip_set_file_compression(out, static_cast<zip_uint64_t>(index),
                             entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (!comment.isEmpty())
    zip_set_archive_comment(out, comment.constData(), static_cast<zip_uint16_t>(comment.size()));
  if (zip_close(out) != 0) throw std::runtime_error(zip_strerror(out));
  const QByteArray bytes = ReadSource(target);
  zip_source_free(target);
  return bytes;
}

QByteArray ManifestXml(const QByteArray& mediaType, const std::vector<QByteArray>& paths) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.3\">\n <manifest:file-entry manifest:full-path=\"/\" "
      "manifest:version=\"1.3\" manifest:media-type=\"" +
      mediaType + "\"/>\n";
  for (const QByteArray& path : paths)
    xml += " <manifest:file-entry manifest:full-path=\"" + path +
           "\" manifest:media-type=\"text/xml\"/>\n";
  return xml + "</manifest:manifest>";
}

QByteArray MetaXmlWith(const QByteArray& officeMetaContent) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"><office:meta>" +
         officeMetaContent + "</office:meta></office:document-meta>";
}

// Produces four entries, or five with meta.xml. The stored mimetype comes first and the manifest
// comes last, listing content.xml, styles.xml and meta.xml when present.
QByteArray SmallPackage(const std::optional<QByteArray>& meta, const QByteArray& mediaType) {
  std::vector<QByteArray> listed = {"content.xml", "styles.xml"};
  if (meta) listed.push_back("meta.xml");
  std::vector<ZipEntry> entries = {
      {"mimetype", mediaType, true},
      {"content.xml", "<?xml version=\"1.0\"?><office:document-content "
                      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"},
      {"styles.xml", "<?xml version=\"1.0\"?><office:document-styles "
                     "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"},
  };
  if (meta) entries.push_back({"meta.xml", *meta});
  entries.push_back({"META-INF/manifest.xml", ManifestXml(mediaType, listed)});
  return MakeZip(entries);
}

// Returns name, method, CRC and the stored (still compressed) bytes of each entry, in the
// archive's index order.
std::vector<RawEntry> RawEntries(const QByteArray& zip) {
  const ReadArchive archive(zip);
  std::vector<RawEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive.archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive.archive, static_cast<zip_uint64_t>(i), 0, &stat);
    entries.push_back({stat.name, stat.comp_method, stat.crc,
                       archive.Read(static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED)});
  }
  return entries;
}

// ZIP_CHECKCONS makes the open fail when headers and directory disagree. Each entry is then read
// to its end, where libzip fails the read on a CRC mismatch.
bool IsConsistentZip(const QByteArray& zip) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip.constData(), zip.size(), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return false;
  }
  bool whole = true;
  char chunk[16 * 1024];
  // The loop stops at the first entry that cannot be opened or read whole.
  for (zip_int64_t i = 0; whole && i < zip_get_num_entries(archive, 0); ++i) {
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    // Starting at 1 enters the read loop only for an opened file; -1 skips it and marks the zip as
    // not whole.
    zip_int64_t got = file ? 1 : -1;
    while (got > 0) got = zip_fread(file, chunk, sizeof chunk);
    whole = got == 0;
    if (file) zip_fclose(file);
  }
  zip_discard(archive);
  return whole;
}

std::optional<QByteArray> Inflated(const QByteArray& zip, const QByteArray& name) {
  const ReadArchive archive(zip);
  const zip_int64_t index = zip_name_locate(archive.archive, name.constData(), 0);
  // The name must match exactly; an absent entry gives nullopt instead of throwing.
  if (index < 0) return std::nullopt;
  return archive.Read(static_cast<zip_uint64_t>(index), 0);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened yields empty bytes rather than an error, and Sha256 then hashes
  // those empty bytes.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QString FixturePath(const QString& name) {
  return QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/") + name;
}

QByteArray Sha256(const QString& path) {
  return QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex();
}

// Returns full paths of plain files sorted by name, and an empty list when no corpus directory is
// configured.
QStringList CorpusFiles(const QString& folder) {
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) return {};
  QStringList files;
  const QDir dir(corpus + QLatin1Char('/') + folder);
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
  return files;
}

}  // namespace vm::test
