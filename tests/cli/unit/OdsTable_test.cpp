// The properties table as a spreadsheet: what goes in comes back, cell for
// cell; and a CSV cut by a spreadsheet program is found.
#include "table/OdsTable.h"

#include <gtest/gtest.h>

#include "HandmadeSheet.h"
#include "cli/Edits.h"
#include "table/ImportTable.h"

namespace vm::cli {
namespace {

using namespace table;


using namespace plan;

// The cells a spreadsheet program would turn into numbers, dates, formulas
// or cut, and blanks the format would collapse.
const CsvRow kTricky{"0012",
                     "1/2",
                     "=SUM(1;2)",
                     "1e5",
                     "1234567890123456789012",
                     QString(102389, QLatin1Char('x')),
                     "  two leading, two inner  blanks and one trailing ",
                     "tab\there",
                     "line one\nline two\n",
                     "ends in a tab\t",
                     "Ünïcødé – ∑",
                     "<&\"'>"};

TEST(OdsTable, EveryCellComesBackAsItWent) {
  const std::vector<CsvRow> rows{ExportHeader(), kTricky, {"/a b/c.ods", "", "", "x"}};
  const std::vector<CsvRow> back = ReadOdsTable(WriteOdsTable(rows));
  ASSERT_EQ(back.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    CsvRow expected = rows[r];
    while (!expected.isEmpty() && expected.back().isEmpty()) expected.removeLast();
    EXPECT_EQ(back[r], expected) << r;
  }
  EXPECT_THROW(ReadOdsTable("not a package"), CsvError);
}

// XML keeps no carriage return in text: a line ends at CR LF or CR as at LF,
// and import counts that as no edit.
TEST(OdsTable, CarriageReturnsComeBackAsLineEnds) {
  const CsvRow row{"line1\r\nline2", "a\rb", "\r\n"};
  const std::vector<CsvRow> back = ReadOdsTable(WriteOdsTable({row}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], (CsvRow{"line1\nline2", "a\nb", "\n"}));
  for (qsizetype i = 0; i < row.size(); ++i)
    EXPECT_TRUE(SameInSpreadsheet(back[0][i], row[i])) << i;
}

// The padding a spreadsheet program writes to a sheet's last row and column
// is no cell; empty cells between texts are.
TEST(OdsTable, PaddingIsDroppedAndGapsKept) {
  const QByteArray cell = "<table:table-cell><text:p>%1</text:p></table:table-cell>";
  const QByteArray rows =
      "<table:table-row>" + QByteArray(cell).replace("%1", "a") +
      "<table:table-cell table:number-columns-repeated=\"3\"/>" +
      QByteArray(cell).replace("%1", "b") +
      "<table:table-cell table:number-columns-repeated=\"16378\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\">" +
      QByteArray(cell).replace("%1", "c") +
      "<table:table-cell table:number-columns-repeated=\"2000000000\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048572\"><table:table-cell "
      "table:number-columns-repeated=\"16384\"/></table:table-row>";
  EXPECT_EQ(ReadOdsTable(test::HandmadeSheet(rows)),
            (std::vector<CsvRow>{{"a", "", "", "", "b"}, {"c"}, {"c"}}));
}

TEST(CutCells, FindsCellsASpreadsheetProgramCut) {
  const std::vector<CsvRow> rows{
      {"path", "comments"},
      {"a", QString(65535, QLatin1Char('x'))},
      {"b", QString(32767, QLatin1Char('y'))},
      {"c", "1234567890123460000000"},
      {"d", "1234567890123456789012"},  // whole: not rounded
      {"e", "0012"},
      {"f", QString(65534, QLatin1Char('z'))},
  };
  const QStringList cut = CutCells(rows);
  ASSERT_EQ(cut.size(), 3);
  EXPECT_TRUE(cut[0].startsWith("row 2, column 2 holds exactly 65535 characters"));
  EXPECT_TRUE(cut[1].startsWith("row 3, column 2 holds exactly 32767 characters"));
  EXPECT_TRUE(cut[2].startsWith("row 4, column 2 holds a 22-digit number ending in zeros"));
}

}  // namespace
}  // namespace vm::cli
