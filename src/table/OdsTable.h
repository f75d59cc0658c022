#pragma once
// The properties table as an OpenDocument spreadsheet: one sheet whose every
// cell is text (string cells, in columns formatted as text), so a
// spreadsheet program keeps "0012", "1/2" and "=SUM(1;2)" as they are and
// keeps long texts whole, where a CSV file would let it turn them into
// numbers, dates and formulas.
#include <QByteArray>
#include <vector>

#include "table/Csv.h"

namespace vm::table {

// The package's bytes (mimetype, manifest, content.xml). A line ends at LF,
// CR LF or CR alike: each is a new paragraph of its cell.
QByteArray WriteOdsTable(const std::vector<CsvRow>& rows);

// The first sheet's rows, each cell's text (paragraphs joined by line feeds,
// spaces and tabs as written); trailing empty cells and empty rows left
// out, repeated rows and cells counted out. Throws CsvError when the bytes
// are no readable spreadsheet package, and, as soon as it is met, for a
// sheet beyond the rows, columns or cells of limits:: or a cell longer than
// limits::kPropertyBytes.
std::vector<CsvRow> ReadOdsTable(const QByteArray& bytes);

}  // namespace vm::table
