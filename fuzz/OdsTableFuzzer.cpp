// The spreadsheet-table reader of the command line's import: any bytes either
// read as a table or fail with CsvError, and whatever reads comes back the
// same after the export's writer wrote it (line ends as the reader gives
// them: every paragraph break a line feed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "table/OdsTable.h"

namespace {

// A carriage return a cell held through a character reference comes back as
// a paragraph break.
std::vector<vm::table::CsvRow> WithLineFeeds(std::vector<vm::table::CsvRow> rows) {
  for (vm::table::CsvRow& row : rows)
    for (QString& cell : row) {
      cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      cell.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<vm::table::CsvRow> rows;
  try {
    rows = vm::table::ReadOdsTable(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const vm::table::CsvError&) {
    return 0;
  }
  if (vm::table::ReadOdsTable(vm::table::WriteOdsTable(rows)) != WithLineFeeds(rows)) std::abort();
  return 0;
}
