/*
 * Turns document properties into table rows and reads an edited table back as edits. ExportTable
 * builds a header plus one row per file. ReadImportTable reads at most the size limit, parses it
 * as ODS or CSV, pads ODS rows and refuses CSV cells that look cut. ParseImportTable then checks
 * the header and each row and turns them into Edits keyed by absolute path. Every refusal is a
 * TableError, CsvError included.
 */
#include "table/ImportTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

#include "table/InputLimits.h"
#include "table/OdsTable.h"

namespace vm::table {
namespace {

[[noreturn]] void Usage(const QString& message) { throw TableError(message); }

// Compared without case against each settable property's key, so a header of "Title" finds the
// title property.
std::optional<engine::Property> ColumnProperty(const QString& name) {
  for (const engine::Property property : engine::kSettableProperties)
    if (name.compare(PropertyKey(property), Qt::CaseInsensitive) == 0) return property;
  return std::nullopt;
}

constexpr QLatin1StringView kCustomColumn("custom:");

// An empty line of CSV parses as a single empty field, so a row like that counts as blank.
bool IsBlank(const CsvRow& row) { return row.size() == 1 && row.front().isEmpty(); }

}  // namespace

CsvRow ExportHeader() {
  return {QStringLiteral("path"), QStringLiteral("title"), QStringLiteral("subject"),
          QStringLiteral("keywords"), QStringLiteral("comments")};
}

std::vector<CsvRow> ExportTable(const std::vector<std::pair<QString, engine::Properties>>& files,
                                const std::vector<engine::CustomProperties>& custom,
                                const QStringList& authors) {
  // Custom names are gathered over every file in first-met order, without repeats; custom is read
  // with the same index as files.
  QStringList names;
  for (const engine::CustomProperties& each : custom)
    for (const auto& [name, value] : each)
      if (!names.contains(name)) names << name;
  CsvRow header = ExportHeader();
  const bool withAuthor = !authors.isEmpty();
  if (withAuthor) header << QStringLiteral("author");
  for (const QString& name : names) header << kCustomColumn + name;
  std::vector<CsvRow> rows{header};
  for (size_t i = 0; i < files.size(); ++i) {
    const engine::Properties& p = files[i].second;
    CsvRow row{files[i].first, p.title, p.subject, p.keywords, p.comments};
    // authors.value gives an empty cell for a file past the end of the list.
    if (withAuthor) row << authors.value(qsizetype(i));
    for (const QString& name : names) {
      const std::optional<engine::CustomValue> value = engine::FindCustom(custom[i], name);
      row << (value ? engine::TypedText(*value) : QString());
    }
    rows.push_back(row);
  }
  return rows;
}

ImportTable ParseImportTable(const std::vector<CsvRow>& rows) {
  // value(0) gives an empty string for an empty first row, so that row fails the check rather than
  // going out of range.
  if (rows.empty() || rows.front().value(0).compare(u"path", Qt::CaseInsensitive) != 0)
    Usage(QStringLiteral("the CSV must begin with a header row whose first column is \"path\""));
  const CsvRow& header = rows.front();
  // A column is one of the properties (author too), or "custom:NAME".
  std::vector<std::optional<engine::Property>> columns;
  QStringList customNames;
  // Column 0 is the path and is skipped, so columns[c] describes header column c + 1.
  for (qsizetype c = 1; c < header.size(); ++c) {
    const std::optional<engine::Property> property = ColumnProperty(header.at(c));
    // An empty name too: a file may hold one, and its column must come back.
    const bool custom = header.at(c).startsWith(kCustomColumn);
    if (!property && !custom)
      Usage(QStringLiteral("unknown column \"%1\" (columns: path, title, subject, keywords, "
                           "comments, author, custom:NAME)")
                .arg(header.at(c)));
    // Property names match without case and custom names exactly: "Title" and "title" clash, while
    // "custom:A" and "custom:a" are two columns.
    if ((property && std::find(columns.begin(), columns.end(), property) != columns.end()) ||
        (custom && customNames.contains(header.at(c))))
      Usage(QStringLiteral("the column \"%1\" is there twice").arg(header.at(c)));
    // A custom column stores nullopt here, which the row loop reads as "custom".
    columns.push_back(property);
    if (custom) customNames << header.at(c);
  }
  ImportTable table;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    if (IsBlank(row)) continue;
    // Row numbers count the header as row 1: with a 3-column header, a second line "a,b" gives
    // "row 2 has 2 fields, the header 3".
    if (row.size() != header.size())
      Usage(QStringLiteral("row %1 has %2 fields, the header %3")
                .arg(r + 1)
                .arg(row.size())
                .arg(header.size()));
    // A relative path resolves against the working directory; repeats are checked on this resolved
    // form.
    const QString path = QFileInfo(row.front()).absoluteFilePath();
    if (row.front().isEmpty()) Usage(QStringLiteral("row %1 has no path").arg(r + 1));
    if (table.edits.contains(path))
      Usage(QStringLiteral("row %1 names %2 again").arg(r + 1).arg(row.front()));
    plan::Edits edits;
    edits.fromTable = true;
    for (size_t c = 0; c < columns.size(); ++c) {
      const QString& cell = row.at(qsizetype(c) + 1);
      // An empty cell is still set as the rule's text. A custom column's key drops the prefix:
      // "custom:Project" gives "Project", and "custom:" gives an empty name.
      if (columns[c])
        plan::RuleFor(edits, *columns[c]).text = cell;
      else
        edits.customCells[header.at(qsizetype(c) + 1).mid(kCustomColumn.size())] = cell;
    }
    // Each row is checked before any edit is returned, so an oversized row refuses the whole
    // table. The message gives the limit in MiB: 15.
    if (limits::StoredBytes(edits) > limits::kPropertyBytes)
      Usage(QStringLiteral("row %1 holds more text than a document's properties may take "
                           "(%2 MiB once stored): nothing was changed")
                .arg(r + 1)
                .arg(limits::kPropertyBytes / limits::kMiB));
    // paths keeps the row order; the hash is for lookup by path.
    table.paths << path;
    table.edits.insert(path, edits);
  }
  return table;
}

QStringList CutCells(const std::vector<CsvRow>& rows) {
  // An optional sign and leading zeros are skipped, and the capture starts at a nonzero digit with
  // 16 or more digits. "1234567890123450000" has 19 digits whose last four, past the 15th, are all
  // zero, so it is flagged; "12345678901234567" ends in "67" and is not.
  static const QRegularExpression digits(QStringLiteral("^[+-]?0*([1-9][0-9]{15,})$"));
  QStringList cut;
  for (size_t r = 0; r < rows.size(); ++r)
    for (qsizetype c = 0; c < rows[r].size(); ++c) {
      const QString& cell = rows[r].at(c);
      // Rows and columns are counted from 1.
      const QString where = QStringLiteral("row %1, column %2").arg(r + 1).arg(c + 1);
      if (cell.size() == 65535 || cell.size() == 32767)
        cut << QStringLiteral(
                   "%1 holds exactly %2 characters, the most a spreadsheet program "
                   "keeps in a cell: its text was probably cut")
                   .arg(where)
                   .arg(cell.size());
      else if (const auto number = digits.match(cell);
               number.hasMatch() &&
               number.captured(1).mid(15).count(QLatin1Char('0')) == number.captured(1).size() - 15)
        cut << QStringLiteral(
                   "%1 holds a %2-digit number ending in zeros: a spreadsheet "
                   "program keeps 15 significant digits and probably rounded it")
                   .arg(where)
                   .arg(number.captured(1).size());
    }
  return cut;
}

ImportTable ReadImportTable(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Usage(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
  // Read no further than a table may be: a larger one is refused unread.
  const QByteArray bytes = file.read(limits::kTableFileBytes + 1);
  if (bytes.size() > limits::kTableFileBytes)
    Usage(QStringLiteral("%1 is larger than %2 MiB, more than a properties table needs")
              .arg(path)
              .arg(limits::kTableFileBytes / limits::kMiB));
  std::vector<CsvRow> rows;
  try {
    // The extension match ignores case, so "T.ODS" reads as a spreadsheet.
    if (path.endsWith(QLatin1String(".ods"), Qt::CaseInsensitive)) {
      rows = ReadOdsTable(bytes);
      // Empty cells at a row's end are not stored: they clear, as in CSV.
      const qsizetype width = rows.empty() ? 0 : rows.front().size();
      for (CsvRow& row : rows)
        while (row.size() < width) row << QString();
    } else {
      rows = ParseCsv(bytes);
      // Only CSV is checked for cut cells.
      if (const QStringList cut = CutCells(rows); !cut.isEmpty())
        Usage(QStringLiteral("%1: nothing was changed, since cells look cut by a spreadsheet "
                             "program: %2. Edit the table as an OpenDocument spreadsheet "
                             "instead (export -o table.ods), which keeps every cell whole.")
                  .arg(path, cut.join(QStringLiteral("; "))));
    }
  } catch (const CsvError& e) {
    // A CsvError from either branch becomes a TableError prefixed with the path.
    Usage(QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what())));
  }
  // Outside the try, so ParseImportTable's TableError passes straight through.
  return ParseImportTable(rows);
}

QString PropertyKey(engine::Property property) {
  switch (property) {
    case engine::Property::Title:
      return QStringLiteral("title");
    case engine::Property::Subject:
      return QStringLiteral("subject");
    case engine::Property::Keywords:
      return QStringLiteral("keywords");
    case engine::Property::Comments:
      // Comments breaks out of the switch to the final return, which also answers any value that
      // no case matches.
      break;
    case engine::Property::Author:
      return QStringLiteral("author");
  }
  return QStringLiteral("comments");
}

}  // namespace vm::table
