// The CSV reader of the command line's import: any bytes either parse or fail
// with CsvError, and whatever parses reads back the same after writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/Csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<vm::cli::CsvRow> rows;
  try {
    rows = vm::cli::ParseCsv(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const vm::cli::CsvError&) {
    return 0;
  }
  QByteArray written;
  for (const vm::cli::CsvRow& row : rows) written += vm::cli::CsvRecord(row);
  if (vm::cli::ParseCsv(written) != rows) std::abort();
  return 0;
}
