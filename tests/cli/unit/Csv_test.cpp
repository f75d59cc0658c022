// Reading and writing CSV as RFC 4180 has it.
#include "table/Csv.h"

#include <gtest/gtest.h>

#include "table/InputLimits.h"

namespace vm::cli {
namespace {

using namespace table;


using Rows = std::vector<CsvRow>;

// One table row: the name labels a failure message and, cleaned, the generated test name; the
// bytes are fed to ParseCsv as they stand.
struct ParseCase {
  const char* name;
  QByteArray bytes;
  Rows expected;
};

class ParseCsvTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCsvTest, Parses) {
  // Whole row vectors are compared, so the row count, each row's field count and each field's text
  // must all match.
  EXPECT_EQ(ParseCsv(GetParam().bytes), GetParam().expected) << GetParam().name;
}

// CR LF, bare LF and a missing last line end all give the same rows; the BOM is dropped; an empty
// line between rows gives one row with one empty field, while empty input gives no rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCsvTest,
    ::testing::Values(ParseCase{"plain", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
                      ParseCase{"no final line end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
                      ParseCase{"bare LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
                      ParseCase{"empty fields", ",\r\n,x,\r\n", {{"", ""}, {"", "x", ""}}},
                      ParseCase{"quoted comma", "\"a,b\",c\r\n", {{"a,b", "c"}}},
                      ParseCase{"doubled quote", "\"say \"\"hi\"\"\"\r\n", {{"say \"hi\""}}},
                      ParseCase{"newline inside", "\"one\r\ntwo\",x\r\n", {{"one\r\ntwo", "x"}}},
                      ParseCase{"empty quoted", "\"\",\"\"\r\n", {{"", ""}}},
                      ParseCase{"blanks kept", " a , b \r\n", {{" a ", " b "}}},
                      ParseCase{"UTF-8 and BOM",
                                "\xEF\xBB\xBFp\xC3\xA4th,\xE2\x86\x92\r\n",
                                {{QString::fromUtf8("päth"), QString::fromUtf8("→")}}},
                      ParseCase{"empty input", "", {}},
                      ParseCase{"blank line", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // Generated test names may hold only letters, digits and underscores, so each other byte
      // becomes '_', e.g. "UTF-8 and BOM" runs as UTF_8_and_BOM; the cast keeps bytes above 127
      // from reaching isalnum as negative values.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(ParseCsv, RefusesMalformedTextNamingTheLine) {
  // Each case pairs refused bytes with a piece of the CsvError message; n commas make n + 1
  // fields, so the column case is one field past kTableColumns, and the row case one line past
  // kTableRows.
  const std::pair<QByteArray, const char*> cases[] = {
      {"a,b\r\nc\"d\r\n", "line 2"},        // quote inside a plain field
      {"\"ab\"c\r\n", "line 1"},            // text after the closing quote
      {"x\r\n\"open\r\nand on", "line 2"},  // never closed: where it opened
      {"a,\xFF\xFE\r\n", "not UTF-8"},
      // Wider than any sheet: refused at the first field too many.
      {QByteArray(limits::kTableColumns, ',') + "\r\n", "line 1: a row has more than 16384 fields"},
      {QByteArray("a\n").repeated(limits::kTableRows + 1), "the table has more than 1048576 rows"}};
  for (const auto& [bytes, where] : cases) {
    try {
      ParseCsv(bytes);
      // Reached only if ParseCsv returned instead of throwing; the bytes are printed so the case
      // can be told apart.
      ADD_FAILURE() << bytes.constData();
    } catch (const CsvError& e) {
      EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
    }
  }
}

TEST(CsvRecord, QuotesOnlyWhatNeedsItAndReadsBack) {
  const CsvRow row{
      "plain", "a,b", "say \"hi\"", "two\nlines", "", " padded", QString::fromUtf8("Zoë → ∑")};
  const QByteArray line = CsvRecord(row);
  // Only fields holding a comma, a quote, a line break or a leading blank are quoted, and quotes
  // inside are doubled; the empty field stays bare.
  EXPECT_TRUE(line.startsWith("plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",,\" padded\","));
  EXPECT_TRUE(line.endsWith("\r\n"));
  // Two records joined must parse as two rows, so each record must end its row completely.
  EXPECT_EQ(ParseCsv(line + CsvRecord({"next"})), (Rows{row, {"next"}}));
}

// A value a spreadsheet program would run as a formula opens as text, and
// every value reads back as it was: the apostrophe goes on exactly where
// reading takes one off.
TEST(CsvRecord, FormulasStayTextAndComeBackAsTheyWere) {
  const std::pair<QString, QString> cases[] = {
      {"=HYPERLINK(\"http://x\";\"y\")", "'=HYPERLINK(\"http://x\";\"y\")"},
      {"+1+2", "'+1+2"},
      {"-2+3", "'-2+3"},
      {"-5:number", "'-5:number"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=WEBSERVICE(\"u\")", "'\t=WEBSERVICE(\"u\")"},
      {"\r\n=1", "'\r\n=1"},
      {"  =1", "'  =1"},
      {"'quoted", "''quoted"},
      {"'", "''"},
      {"a=b", "a=b"},
      {"\t", "\t"},
      {"", ""},
      {"/home/ann/=x.ods", "/home/ann/=x.ods"}};
  // Every value is gathered into one row to check that parsing what CsvRecord writes gives each
  // value back unchanged.
  CsvRow values;
  for (const auto& [value, field] : cases) {
    // InertField adds one apostrophe when the value, after leading blanks, tabs or line ends,
    // starts with =, +, - or @, and also when it already starts with an apostrophe, so "'quoted"
    // becomes "''quoted".
    EXPECT_EQ(InertField(value), field) << value.toStdString();
    values << value;
  }
  EXPECT_EQ(ParseCsv(CsvRecord(values)), Rows{values});
}

}  // namespace
}  // namespace vm::cli
