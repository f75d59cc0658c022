#pragma once
// An edited export read back: one row per file, keyed by path; only the
// columns present change, and an empty cell clears its property.
#include <QHash>
#include <QString>
#include <QStringList>

#include "table/Csv.h"
#include "engine/Engine.h"
#include "plan/FileChanges.h"

namespace vm::table {

// A table that cannot be read or applied as a whole; the message names the
// row or cell.
class TableError : public std::runtime_error {
 public:
  explicit TableError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A property's column: "title", "subject", "keywords", "comments", "author".
QString PropertyKey(engine::Property property);

// path, title, subject, keywords, comments.
CsvRow ExportHeader();

// The whole table of an export to a file: the four properties, the author
// when authors (one per file) are given, then one "custom:NAME" column per
// custom property any file has (in the order they are first met), each value
// as VALUE or VALUE:TYPE and empty where a file has none.
std::vector<CsvRow> ExportTable(const std::vector<std::pair<QString, engine::Properties>>& files,
                                const std::vector<engine::CustomProperties>& custom,
                                const QStringList& authors = {});

struct ImportTable {
  QStringList paths;  // in row order
  QHash<QString, plan::Edits> edits;
};

// Throws TableError, naming the row, for a table that cannot be applied as a
// whole: no path column, an unknown or doubled column, a row of the wrong
// width, a path given twice, a row with more text than limits::kPropertyBytes.
// Texts are judged against each file's own as spreadsheet programs change
// them (Edits::fromTable), custom cells against its stored values
// (Edits::customCells).
ImportTable ParseImportTable(const std::vector<CsvRow>& rows);
// Reads and parses the file: an OpenDocument spreadsheet (.ods) as the table
// export -o writes it, anything else as CSV. A file that cannot be read is a
// TableError too, and so is a CSV cell that a spreadsheet program cut.
ImportTable ReadImportTable(const QString& path);

// Cells of a CSV table that a spreadsheet program has probably cut at its
// limits: texts of exactly 65,535 or 32,767 characters, and numbers of more
// than 15 significant digits whose digits past the 15th are all zero. One
// line per cell, naming its row and column; empty when there are none.
QStringList CutCells(const std::vector<CsvRow>& rows);

}  // namespace vm::table
