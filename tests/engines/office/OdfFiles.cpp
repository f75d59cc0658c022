/*
 * Builds small OpenDocument spreadsheet packages for the tests and reads back their mimetype and
 * properties, using pugixml for the XML and libzip for the ZIP container. MakeSpreadsheet first
 * renders the content, meta and manifest parts to strings. It then adds them, after the mimetype,
 * to a freshly truncated archive. ReadOdf opens a package read-only and parses meta.xml back into
 * an OdfMeta. It leaves the meta empty when that entry is missing or does not parse.
 */
#include "OdfFiles.h"

#include <zip.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace vm::test {
namespace {

// Namespace URIs bound to the office, meta and dc prefixes on each root, so the prefixed element
// names below resolve for a namespace-aware reader.
const char* const kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char* const kMeta = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
const char* const kDc = "http://purl.org/dc/elements/1.1/";

// Raw format writes no indentation or line breaks, so the stored parts hold no whitespace text
// between elements.
std::string Xml(const pugi::xml_document& document) {
  std::ostringstream out;
  document.save(out, "", pugi::format_raw);
  return out.str();
}

// An empty QString still produces the element, just with no text in it.
void Text(pugi::xml_node parent, const char* name, const QString& value) {
  parent.append_child(name).text().set(value.toUtf8().constData());
}

// Every property except editing-cycles is written even when empty. Editing-cycles is left out when
// empty, which ReadOdf reads back as an empty string too. Each keyword becomes its own
// meta:keyword element, in list order.
std::string MetaXml(const OdfMeta& meta) {
  pugi::xml_document document;
  auto root = document.append_child("office:document-meta");
  root.append_attribute("xmlns:office") = kOffice;
  root.append_attribute("xmlns:meta") = kMeta;
  root.append_attribute("xmlns:dc") = kDc;
  root.append_attribute("office:version") = "1.3";
  auto office = root.append_child("office:meta");
  Text(office, "meta:initial-creator", meta.initialCreator);
  Text(office, "meta:creation-date", meta.creationDate);
  Text(office, "dc:title", meta.title);
  Text(office, "dc:subject", meta.subject);
  for (const QString& keyword : meta.keywords) Text(office, "meta:keyword", keyword);
  Text(office, "dc:description", meta.description);
  if (!meta.editingCycles.isEmpty()) Text(office, "meta:editing-cycles", meta.editingCycles);
  return Xml(document);
}

// The content never varies: one sheet named Sheet1 with a single string cell.
std::string ContentXml() {
  pugi::xml_document document;
  auto root = document.append_child("office:document-content");
  root.append_attribute("xmlns:office") = kOffice;
  root.append_attribute("xmlns:table") = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
  root.append_attribute("xmlns:text") = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
  root.append_attribute("office:version") = "1.3";
  auto table = root.append_child("office:body")
                   .append_child("office:spreadsheet")
                   .append_child("table:table");
  table.append_attribute("table:name") = "Sheet1";
  auto cell = table.append_child("table:table-row").append_child("table:table-cell");
  cell.append_attribute("office:value-type") = "string";
  cell.append_child("text:p").text().set("Made for a test");
  return Xml(document);
}

// The root entry "/" carries the package's media type, the same string MakeSpreadsheet stores as
// the mimetype entry.
std::string ManifestXml(const std::string& mediaType) {
  pugi::xml_document document;
  auto root = document.append_child("manifest:manifest");
  root.append_attribute("xmlns:manifest") = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
  root.append_attribute("manifest:version") = "1.3";
  const std::pair<const char*, std::string> entries[] = {
      {"/", mediaType}, {"content.xml", "text/xml"}, {"meta.xml", "text/xml"}};
  for (const auto& [path, type] : entries) {
    auto entry = root.append_child("manifest:file-entry");
    entry.append_attribute("manifest:full-path") = path;
    entry.append_attribute("manifest:media-type") = type.c_str();
  }
  return Xml(document);
}

// A failed add frees the source itself, because libzip takes it over only on success, and then
// aborts the test program. Store mode is set by the returned index.
void Add(zip_t* archive, const char* name, const std::string& bytes, bool store) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    qFatal("cannot add %s", name);
  }
  if (store) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
}

// Reads in 8 KiB chunks until zip_fread returns zero at the end or a negative error, and returns
// what was read so far. A missing entry gives nullopt.
std::optional<std::string> Entry(zip_t* archive, const char* name) {
  zip_file_t* file = zip_fopen(archive, name, 0);
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  zip_int64_t got;
  while ((got = zip_fread(file, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  zip_fclose(file);
  return bytes;
}

// A missing child yields pugixml's empty text, so the result is an empty QString rather than an
// error.
QString Child(pugi::xml_node parent, const char* name) {
  return QString::fromUtf8(parent.child(name).text().get());
}

}  // namespace

// With asTemplate the type gains "-template", the value of kTemplateType.
void MakeSpreadsheet(const QString& path, const OdfMeta& meta, bool asTemplate) {
  const std::string mediaType = std::string("application/vnd.oasis.opendocument.spreadsheet") +
                                (asTemplate ? "-template" : "");
  const std::string content = ContentXml(), metaXml = MetaXml(meta),
                    manifest = ManifestXml(mediaType);
  int error = 0;
  // ZIP_TRUNCATE discards any archive already at path, so the package holds just the four entries
  // below.
  zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) qFatal("cannot create %s", qPrintable(path));
  // The buffers must live until zip_close writes them.
  Add(archive, "mimetype", mediaType, true);
  // The mimetype entry above, added first and stored uncompressed as ODF packaging expects,
  // precedes these deflated parts.
  Add(archive, "content.xml", content, false);
  Add(archive, "meta.xml", metaXml, false);
  Add(archive, "META-INF/manifest.xml", manifest, false);
  if (zip_close(archive) != 0) qFatal("cannot write %s", qPrintable(path));
}

// Returns nullopt only when libzip cannot open the path. A missing mimetype entry gives an empty
// mimetype.
std::optional<OdfFile> ReadOdf(const QString& path) {
  int error = 0;
  zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
  if (!archive) return std::nullopt;
  OdfFile file;
  file.mimetype = QString::fromStdString(Entry(archive, "mimetype").value_or(std::string()));
  if (const auto metaXml = Entry(archive, "meta.xml")) {
    pugi::xml_document document;
    if (document.load_buffer(metaXml->data(), metaXml->size())) {
      const pugi::xml_node office = document.child("office:document-meta").child("office:meta");
      OdfMeta meta;
      meta.title = Child(office, "dc:title");
      meta.subject = Child(office, "dc:subject");
      meta.description = Child(office, "dc:description");
      for (auto keyword : office.children("meta:keyword"))
        meta.keywords << QString::fromUtf8(keyword.text().get());
      meta.initialCreator = Child(office, "meta:initial-creator");
      meta.creationDate = Child(office, "meta:creation-date");
      meta.editingCycles = Child(office, "meta:editing-cycles");
      // dc:creator is read only when meta.xml parses. MakeSpreadsheet never writes it, so a
      // freshly made file reads back empty here.
      file.modifiedBy = Child(office, "dc:creator");
      file.meta = meta;
    }
  }
  zip_close(archive);
  return file;
}

}  // namespace vm::test
