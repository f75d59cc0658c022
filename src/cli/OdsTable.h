#pragma once
// The properties table as an OpenDocument spreadsheet: one sheet whose every
// cell is text (string cells, in columns formatted as text), so a
// spreadsheet program keeps "0012", "1/2" and "=SUM(1;2)" as they are and
// keeps long texts whole, where a CSV file would let it turn them into
// numbers, dates and formulas.
#include <QByteArray>
#include <vector>

#include "cli/Csv.h"

namespace vm::cli {

// The package's bytes (mimetype, manifest, content.xml).
QByteArray WriteOdsTable(const std::vector<CsvRow>& rows);

// The first sheet's rows, each cell's text (paragraphs joined by line feeds,
// spaces and tabs as written); trailing empty cells and empty rows left
// out. Throws CsvError when the bytes are no readable spreadsheet package.
std::vector<CsvRow> ReadOdsTable(const QByteArray& bytes);

}  // namespace vm::cli
