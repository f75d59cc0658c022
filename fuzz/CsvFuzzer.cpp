// The CSV reader of the command line's import: any bytes either parse or fail
// with CsvError, and whatever parses reads back the same after writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "table/Csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<vm::table::CsvRow> rows;
  try {
    rows = vm::table::ParseCsv(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const vm::table::CsvError&) {
    return 0;
  }
  QByteArray written;
  for (const vm::table::CsvRow& row : rows) written += vm::table::CsvRecord(row);
  if (vm::table::ParseCsv(written) != rows) std::abort();
  return 0;
}
