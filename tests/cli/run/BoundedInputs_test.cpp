// Tables and lists from anyone: each is refused in words as soon as it passes
// its limit, in a process whose address space is far below what reading them
// whole would take.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CliProcess.h"
#include "CliTestFiles.h"
#include "HandmadeSheet.h"

namespace vm::cli::test {
namespace {

// Enough for the program and a table it may take; far less than what the
// hostile inputs below once grew to (gigabytes).
constexpr qint64 kAddressSpace = qint64(1) << 30;

QByteArray Cell(const QByteArray& inner, const QByteArray& attributes = {}) {
  return "<table:table-cell" + attributes + "><text:p>" + inner + "</text:p></table:table-cell>";
}

QByteArray Row(const QByteArray& cells, const QByteArray& attributes = {}) {
  return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

TEST(CliBoundedInputs, HostileTablesAreRefusedBeforeMemoryGrows) {
  if (!AddressSpaceCanBeLimited()) GTEST_SKIP() << "the address space cannot be limited here";
  const QByteArray header = Row(Cell("path") + Cell("title") + Cell("comments"));
  const QByteArray file = Cell("/nowhere/a.ods");
  const struct {
    const char* label;
    QByteArray rows;
    const char* said;
  } cases[] = {
      {"a cell repeated across 200,000,000 columns",
       Row(file + Cell("x", " table:number-columns-repeated=\"200000000\"")),
       "row 2 has more than 16384 cells"},
      {"a row repeated 200,000,000 times",
       Row(file + Cell("x") + Cell("y"), " table:number-rows-repeated=\"200000000\""),
       "the sheet has more than 1048576 rows"},
      {"rows and columns within the sheet, cells beyond a table",
       Row(Cell("x", " table:number-columns-repeated=\"16384\""),
           " table:number-rows-repeated=\"300\""),
       "the sheet has more than 4194304 cells"},
      {"a run of 2,000,000,000 blanks", Row(file + Cell("<text:s text:c=\"2000000000\"/>") + Cell("")),
       "a cell holds more than 8388608 characters"},
      {"two cells that together take more than a file's properties may",
       Row(file + Cell("<text:s text:c=\"5000000\"/>") + Cell("<text:s text:c=\"5000000\"/>")),
       "row 2 holds more text than a document's properties may take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QTemporaryDir dir;
    const QString table = dir.filePath("table.ods");
    WriteFile(table, HandmadeSheet(header + c.rows));
    const CliResult result =
        RunCliWithin(kAddressSpace, {"import", "--engine", "builtin", "--dry-run", table});
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(c.said)) << result.err.toStdString();
  }
}

TEST(CliBoundedInputs, EndlessInputsAreRefusedBeforeMemoryGrows) {
  if (!AddressSpaceCanBeLimited()) GTEST_SKIP() << "the address space cannot be limited here";
  const std::pair<QStringList, const char*> cases[] = {
      {{"show", "--files-from", "/dev/zero"},
       "--files-from: entry 1 of /dev/zero is longer than 4095 bytes"},
      {{"show", "--null", "--files-from", "/dev/zero"},
       "--files-from: /dev/zero holds more than 10000000 entries"},
      {{"import", "--dry-run", "/dev/zero"}, "/dev/zero is larger than 64 MiB"},
  };
  for (const auto& [arguments, said] : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CliResult result = RunCliWithin(kAddressSpace, arguments);
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(said)) << result.err.toStdString();
  }
}

}  // namespace
}  // namespace vm::cli::test
