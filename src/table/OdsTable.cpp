/*
 * Writes rows of text as a small OpenDocument spreadsheet package built in memory, and reads the
 * first sheet of such a package back into rows. Writing builds content.xml with pugixml, with
 * every cell a string cell in a text-formatted column and blanks and tabs spelled as elements. It
 * then zips that file with libzip after the mimetype and manifest entries. Reading takes
 * content.xml out of the ZIP under a size limit, parses it, finds the first table at any depth and
 * counts out repeated rows and cells. The InputLimits values are checked while counting, so a
 * claimed repeat fails with CsvError before it is ever built.
 */
#include "table/OdsTable.h"

#include <zip.h>

#include <QRegularExpression>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <pugixml.hpp>
#include <utility>

#include "table/InputLimits.h"

namespace vm::table {
namespace {

// The bytes of the mimetype entry, which WriteOdsTable adds first and stores uncompressed.
constexpr char kMediaType[] = "application/vnd.oasis.opendocument.spreadsheet";

// A fixed manifest that lists the package root with the spreadsheet media type and content.xml as
// its only other entry, matching the three entries WriteOdsTable writes.
constexpr char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
    "manifest:version=\"1.2\" manifest:media-type=\"application/"
    "vnd.oasis.opendocument.spreadsheet\"/><manifest:file-entry "
    "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";

// A text cell's paragraphs: runs of blanks and tabs spelled out, since XML
// readers of the format collapse them. A line ends at LF, CR LF or CR alike:
// XML keeps no CR in text, and import takes a text that differs only so for
// the stored one.
void AppendText(pugi::xml_node cell, const QString& text) {
  // Static, so the pattern is compiled once. CR LF is tried before CR, so "a\r\nb" splits into two
  // lines rather than three with an empty one between.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  // Each line becomes its own text:p. An empty line still gives an empty paragraph, so "a\n\nb"
  // becomes three paragraphs and reads back unchanged.
  for (const QString& line : text.split(lineEnd)) {
    pugi::xml_node p = cell.append_child("text:p");
    QString run;
    // Writes the pending plain characters as one text node and empties the run. It is called
    // before each tab or blank element, so the text keeps its order.
    const auto flush = [&] {
      if (!run.isEmpty()) p.append_child(pugi::node_pcdata).set_value(run.toUtf8().constData());
      run.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
      const QChar c = line.at(i);
      if (c == QLatin1Char('\t')) {
        flush();
        p.append_child("text:tab");
      } else if (c == QLatin1Char(' ') &&
                 (i == 0 || line.at(i - 1) == QLatin1Char(' ') || i + 1 == line.size())) {
        // A blank at either end or after another would be lost.
        qsizetype n = 0;
        while (i + n < line.size() && line.at(i + n) == QLatin1Char(' ')) ++n;
        // Example: "  x" gives n=2 at i=0 and so text:s c=2, followed by "x". In "a  b" the first
        // blank follows 'a' and stays plain text, and only the second becomes text:s c=1.
        flush();
        p.append_child("text:s").append_attribute("text:c") = static_cast<int>(n);
        // Skips the rest of the blank run; the loop's own ++i then moves past its last blank.
        i += n - 1;
      } else {
        run += c;
      }
    }
    // The text after the last tab or blank run of the line.
    flush();
  }
}

// Builds the whole content.xml for the rows. It holds the namespace declarations, one
// text-formatted cell style, a single sheet named "Properties", one column declaration covering
// the widest row, and one string cell per value.
QByteArray ContentXml(const std::vector<CsvRow>& rows) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("office:document-content");
  for (const auto& [prefix, ns] :
       {std::pair{"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
        std::pair{"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
        std::pair{"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
        std::pair{"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
        std::pair{"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"}})
    root.append_attribute((QByteArray("xmlns:") + prefix).constData()) = ns;
  root.append_attribute("office:version") = "1.2";
  // Every column formatted as text: what is typed in later stays text too.
  pugi::xml_node styles = root.append_child("office:automatic-styles");
  pugi::xml_node textFormat = styles.append_child("number:text-style");
  textFormat.append_attribute("style:name") = "NText";
  textFormat.append_child("number:text-content");
  pugi::xml_node cellStyle = styles.append_child("style:style");
  cellStyle.append_attribute("style:name") = "ceText";
  cellStyle.append_attribute("style:family") = "table-cell";
  cellStyle.append_attribute("style:data-style-name") = "NText";
  pugi::xml_node table = root.append_child("office:body")
                             .append_child("office:spreadsheet")
                             .append_child("table:table");
  table.append_attribute("table:name") = "Properties";
  // Width starts at 1, so a table with no rows still declares a column. Rows of 2 and 5 cells give
  // a width of 5.
  qsizetype width = 1;
  for (const CsvRow& row : rows) width = std::max(width, row.size());
  pugi::xml_node columns = table.append_child("table:table-column");
  // A single column element, repeated width times, gives the whole width the text style, including
  // cells that short rows leave empty.
  columns.append_attribute("table:number-columns-repeated") = static_cast<int>(width);
  columns.append_attribute("table:default-cell-style-name") = "ceText";
  // Each row keeps its own length; shorter rows get no padding cells.
  for (const CsvRow& row : rows) {
    pugi::xml_node tableRow = table.append_child("table:table-row");
    for (const QString& text : row) {
      pugi::xml_node cell = tableRow.append_child("table:table-cell");
      cell.append_attribute("table:style-name") = "ceText";
      // A string cell with no office:value attribute takes its value from its paragraphs, so
      // "0012" is kept as written.
      cell.append_attribute("office:value-type") = "string";
      AppendText(cell, text);
    }
  }
  // Collects pugixml's output chunks into one QByteArray.
  struct Writer final : pugi::xml_writer {
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QByteArray out;
  } writer;
  // format_raw adds no whitespace between elements, so the only text in the document is what the
  // cells put there.
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.out;
}

// Deleter that lets a unique_ptr own a libzip source.
struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Every read failure leaves as a CsvError that carries its reason.
[[noreturn]] void Fail(const QString& why) { throw CsvError(why.toStdString()); }

// No cell holds more text than one file's properties may take: a run of
// blanks that claims more is refused before it is spelled out.
void RefuseLongCell(qint64 length) {
  if (length > limits::kPropertyBytes)
    Fail(QStringLiteral("a cell holds more than %1 characters, more than a document's "
                        "properties may hold")
             .arg(limits::kPropertyBytes));
}

// The text of a cell or paragraph part, as the format spells blanks.
void CollectText(const pugi::xml_node& node, QString& text) {
  // Walks the children in document order. Text nodes are appended as they are, and blank, tab and
  // line-break elements become their characters. Annotations are skipped, and any other element is
  // entered recursively, so text inside spans is kept.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += QString::fromUtf8(child.value());
      // Checked after each append, so an oversized cell is refused as soon as it passes the limit.
      RefuseLongCell(text.size());
      continue;
    }
    const char* colon = std::strchr(child.name(), ':');
    const QByteArray local(colon ? colon + 1 : child.name());
    if (local == "s") {
      // A missing count means one blank, and any count below one is also taken as one.
      const qint64 blanks = std::max<qint64>(1, child.attribute("text:c").as_llong(1));
      // Checked before the string of blanks is built, so text:c="1000000000" fails without
      // allocating it.
      RefuseLongCell(text.size() + blanks);
      text += QString(qsizetype(blanks), QLatin1Char(' '));
    } else if (local == "tab")
      text += QLatin1Char('\t');
    else if (local == "line-break")
      text += QLatin1Char('\n');
    else if (local != "annotation")
      CollectText(child, text);
  }
}

// The part of the element name after the first colon, so any namespace prefix matches; a name with
// no colon is taken whole.
QByteArray LocalName(const pugi::xml_node& node) {
  const char* colon = std::strchr(node.name(), ':');
  return QByteArray(colon ? colon + 1 : node.name());
}

// Joins text:p and text:h children with one LF between them, so paragraphs "a" and "b" give
// "a\nb". A cell with neither gives an empty string.
QString CellText(const pugi::xml_node& cell) {
  QString text;
  bool first = true;
  for (pugi::xml_node p = cell.first_child(); p; p = p.next_sibling())
    if (LocalName(p) == "p" || LocalName(p) == "h") {
      // exchange returns the old flag and clears it, so no LF goes before the first paragraph.
      if (!std::exchange(first, false)) text += QLatin1Char('\n');
      CollectText(p, text);
    }
  return text;
}

// How many times a row or cell stands for itself (at least once).
qint64 Repeats(const pugi::xml_node& node, const char* attribute) {
  // A missing repeat attribute gives 1, and zero or negative counts are also taken as 1.
  return std::max<qint64>(1, node.attribute(attribute).as_llong(1));
}

// A row's cells, repeats counted out. Empty cells are counted, not made,
// until a cell with text follows: the padding a program writes to a row's
// end claims thousands of them.
CsvRow RowCells(const pugi::xml_node& rowNode, qsizetype rowNumber) {
  CsvRow row;
  qint64 emptyRun = 0;
  for (pugi::xml_node cell = rowNode.first_child(); cell; cell = cell.next_sibling()) {
    const QByteArray local = LocalName(cell);
    // Covered cells, the ones hidden under a merged cell, still take a column, so later cells keep
    // their positions. Other child elements are skipped.
    if (local != "table-cell" && local != "covered-table-cell") continue;
    const QString text = CellText(cell);
    const qint64 repeat = Repeats(cell, "table:number-columns-repeated");
    if (text.isEmpty()) {
      // Capped at kTableColumns + 1, so a huge repeat cannot overflow and any text cell that
      // follows still fails the column check below.
      emptyRun = std::min(emptyRun + repeat, limits::kTableColumns + 1);
      continue;
    }
    // Example: 3 cells already in the row, 2 empties waiting and a text cell repeated 4 times need
    // 9 columns, and they are refused if that passes kTableColumns.
    if (row.size() + emptyRun + repeat > limits::kTableColumns)
      Fail(QStringLiteral("row %1 has more than %2 cells")
               .arg(rowNumber)
               .arg(limits::kTableColumns));
    // Waiting empties are only created here, just before text, so the empties after a row's last
    // text are never made.
    for (; emptyRun > 0; --emptyRun) row << QString();
    for (qint64 i = 0; i < repeat; ++i) row << text;
  }
  return row;
}

// Depth-first search in document order for the first element named "table" in any namespace. It
// returns a null node when there is none.
pugi::xml_node FirstTable(const pugi::xml_node& root) {
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    if (LocalName(node) == "table") return node;
    if (pugi::xml_node found = FirstTable(node)) return found;
  }
  return {};
}

// Opens the bytes as a ZIP without copying them (freep 0), so the caller's array must outlive the
// archive, which is discarded before this returns.
QByteArray ReadContent(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(
      bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  // Once the archive opens it owns the source, so the source is freed by hand only when opening
  // fails.
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    Fail(QStringLiteral("it is no spreadsheet package (not a ZIP file)"));
  }
  const std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, &zip_discard);
  zip_stat_t stat;
  // The size from the ZIP directory is checked before the buffer is allocated, so a large stated
  // size fails without memory being reserved.
  if (zip_stat(archive, "content.xml", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
      stat.size > static_cast<zip_uint64_t>(limits::kTableXmlBytes))
    Fail(QStringLiteral("it holds no content.xml, or one larger than %1 MiB")
             .arg(limits::kTableXmlBytes / limits::kMiB));
  zip_file_t* file = zip_fopen(archive, "content.xml", 0);
  QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
  const zip_int64_t got = file ? zip_fread(file, content.data(), stat.size) : -1;
  if (file) zip_fclose(file);
  // A short read, a failed read or a file that cannot be opened all end here.
  if (got != static_cast<zip_int64_t>(stat.size))
    Fail(QStringLiteral("its content.xml is damaged"));
  return content;
}

}  // namespace

// Builds the three-entry package in a memory buffer source and returns the archive's bytes.
QByteArray WriteOdsTable(const std::vector<CsvRow>& rows) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  zip_error_fini(&error);
  if (!buffer) throw CsvError("out of memory");
  // An extra reference keeps the buffer alive after zip_close drops the archive's reference; the
  // unique_ptr releases the last one.
  zip_source_keep(buffer.get());
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, nullptr);
  if (!archive) throw CsvError("out of memory");
  // The list keeps the three byte arrays at fixed addresses until zip_close, because the entry
  // sources only point at this data. The list's order matches names[].
  std::list<QByteArray> held{kMediaType, kManifest, ContentXml(rows)};
  const char* const names[] = {"mimetype", "META-INF/manifest.xml", "content.xml"};
  int n = 0;
  for (const QByteArray& data : held) {
    zip_source_t* entry =
        zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    // zip_file_add takes over the source only on success, so on failure the entry is freed here.
    const zip_int64_t index = entry ? zip_file_add(archive, names[n], entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (entry) zip_source_free(entry);
      zip_discard(archive);
      throw CsvError("the table cannot be packed");
    }
    // The type first and stored, where readers look for it.
    if (n == 0)
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    ++n;
  }
  // A failed close leaves the archive open, so it is discarded before the throw.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw CsvError("the table cannot be packed");
  }
  zip_stat_t stat;
  // Reopens the buffer, now holding the finished archive, to copy it out.
  if (zip_source_open(buffer.get()) != 0) throw CsvError("the table cannot be packed");
  zip_source_stat(buffer.get(), &stat);
  QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
  const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), stat.size);
  zip_source_close(buffer.get());
  if (got != static_cast<zip_int64_t>(stat.size)) throw CsvError("the table cannot be packed");
  return bytes;
}

std::vector<CsvRow> ReadOdsTable(const QByteArray& bytes) {
  pugi::xml_document doc;
  const QByteArray content = ReadContent(bytes);
  // parse_ws_pcdata keeps text nodes made only of whitespace, so a literal blank in a paragraph is
  // not dropped.
  if (!doc.load_buffer(content.constData(), static_cast<size_t>(content.size()),
                       pugi::parse_default | pugi::parse_ws_pcdata))
    Fail(QStringLiteral("its content.xml is not well-formed XML"));
  const pugi::xml_node table = FirstTable(doc.document_element());
  if (!table) Fail(QStringLiteral("it holds no sheet"));
  std::vector<CsvRow> rows;
  std::vector<pugi::xml_node> rowNodes;
  // Rows may stand in groups and headers.
  std::function<void(const pugi::xml_node&)> collect = [&](const pugi::xml_node& parent) {
    // Exact table-row elements are rows. table-row-group, table-rows and table-header-rows are
    // entered recursively, so rows inside groups and headers come out in sheet order.
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
      if (LocalName(node) == "table-row")
        rowNodes.push_back(node);
      else if (LocalName(node).startsWith("table-row") || LocalName(node) == "table-header-rows")
        collect(node);
    }
  };
  collect(table);
  // rowNumber counts every sheet row, including repeats and skipped empty rows, so error messages
  // give the sheet's own 1-based row number.
  qint64 rowNumber = 0, cells = 0;
  for (const pugi::xml_node& rowNode : rowNodes) {
    CsvRow row = RowCells(rowNode, qsizetype(rowNumber + 1));
    const qint64 repeat = Repeats(rowNode, "table:number-rows-repeated");
    rowNumber += repeat;
    while (!row.isEmpty() && row.back().isEmpty()) row.removeLast();
    if (row.isEmpty()) continue;  // the padding rows a program adds
    // Checked before any copies are made. It also caps repeat at kTableRows, so the product on the
    // next line stays small.
    if (qint64(rows.size()) + repeat > limits::kTableRows)
      Fail(QStringLiteral("the sheet has more than %1 rows").arg(limits::kTableRows));
    cells += repeat * row.size();
    if (cells > limits::kTableCells)
      Fail(QStringLiteral("the sheet has more than %1 cells").arg(limits::kTableCells));
    // A repeated row is stored once for each repeat.
    for (qint64 i = 0; i < repeat; ++i) rows.push_back(row);
  }
  return rows;
}

}  // namespace vm::table
