/*
 * Turns the rows of an edited export into edits for each file. The header's first column must be
 * path, and each other header cell is matched, without regard to case, to a property. Every data
 * row then becomes an Edits that sets the text of those columns' rules. ReadImportTable parses a
 * file's bytes as CSV and reports parse failures as usage errors naming the file.
 */
#include "cli/ImportTable.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace vm::cli {
namespace {

[[noreturn]] void Usage(const QString& message) { throw UsageError(message); }

std::optional<engine::Property> ColumnProperty(const QString& name) {
  for (const engine::Property property : engine::kProperties)
    if (name.compare(PropertyKey(property), Qt::CaseInsensitive) == 0) return property;
  return std::nullopt;
}

// A row holding a single empty field counts as a blank line and is skipped rather than refused for
// its width.
bool IsBlank(const CsvRow& row) { return row.size() == 1 && row.front().isEmpty(); }

}  // namespace

CsvRow ExportHeader() {
  return {QStringLiteral("path"), QStringLiteral("title"), QStringLiteral("subject"),
          QStringLiteral("keywords"), QStringLiteral("comments")};
}

ImportTable ParseImportTable(const std::vector<CsvRow>& rows) {
  if (rows.empty() || rows.front().value(0).compare(u"path", Qt::CaseInsensitive) != 0)
    Usage(QStringLiteral("the CSV must begin with a header row whose first column is \"path\""));
  const CsvRow& header = rows.front();
  std::vector<engine::Property> columns;
  // The loop starts at 1 because column 0 is path, so columns[c - 1] is the property of header
  // column c.
  for (qsizetype c = 1; c < header.size(); ++c) {
    const std::optional<engine::Property> property = ColumnProperty(header.at(c));
    if (!property)
      Usage(QStringLiteral(
                "unknown column \"%1\" (columns: path, title, subject, keywords, comments)")
                .arg(header.at(c)));
    if (std::find(columns.begin(), columns.end(), *property) != columns.end())
      Usage(QStringLiteral("the column \"%1\" is there twice").arg(header.at(c)));
    columns.push_back(*property);
  }
  ImportTable table;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    if (IsBlank(row)) continue;
    // r + 1 numbers rows from 1 with the header as row 1, so the first data row is reported as row
    // 2.
    if (row.size() != header.size())
      Usage(QStringLiteral("row %1 has %2 fields, the header %3")
                .arg(r + 1)
                .arg(row.size())
                .arg(header.size()));
    // Relative paths are resolved against the working directory, so the keys and the duplicate
    // check below compare absolute paths.
    const QString path = QFileInfo(row.front()).absoluteFilePath();
    if (row.front().isEmpty()) Usage(QStringLiteral("row %1 has no path").arg(r + 1));
    if (table.edits.contains(path))
      Usage(QStringLiteral("row %1 names %2 again").arg(r + 1).arg(row.front()));
    Edits edits;
    for (size_t c = 0; c < columns.size(); ++c)
      RuleFor(edits, columns[c]).text = row.at(qsizetype(c) + 1);
    table.paths << path;
    table.edits.insert(path, edits);
  }
  return table;
}

ImportTable ReadImportTable(const QString& csvPath) {
  QFile file(csvPath);
  if (!file.open(QIODevice::ReadOnly))
    Usage(QStringLiteral("cannot read %1: %2").arg(csvPath, file.errorString()));
  try {
    return ParseImportTable(ParseCsv(file.readAll()));
  } catch (const CsvError& e) {
    // A CsvError becomes a UsageError that names the file. Usage throws, so nothing runs after the
    // catch.
    Usage(QStringLiteral("%1: %2").arg(csvPath, QString::fromStdString(e.what())));
  }
}

}  // namespace vm::cli
