/*
 * Builds ODF-style packages in memory with libzip. HandmadePackage writes the given entries into a
 * growable buffer source and returns the finished archive's bytes. HandmadeSheet wraps the given
 * table rows in a minimal content.xml and packs it after a mimetype entry.
 */
#include "HandmadeSheet.h"

#include <zip.h>

#include <stdexcept>

namespace vm::cli::test {

QByteArray HandmadePackage(const std::vector<std::pair<const char*, QByteArray>>& entries) {
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, nullptr);
  // The extra reference keeps the buffer alive after zip_close releases the archive;
  // zip_source_free at the end drops it.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  for (const auto& [name, data] : entries) {
    const zip_int64_t index =
        zip_file_add(archive, name,
                     zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0), 0);
    // Only a mimetype entry at index 0 is stored uncompressed; every other entry keeps the default
    // compression.
    if (index == 0 && QByteArray(name) == "mimetype")
      zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("the package cannot be packed");
  zip_stat_t stat;
  // Once the archive is closed the buffer holds the whole package; it is reopened to read back its
  // size and bytes.
  zip_source_open(buffer);
  zip_source_stat(buffer, &stat);
  QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
  zip_source_read(buffer, bytes.data(), stat.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

QByteArray HandmadeSheet(const QByteArray& rowsXml) {
  return HandmadePackage(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
       {"content.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">" +
            rowsXml +
            "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

}  // namespace vm::cli::test
