// The properties table edited in LibreOffice and read back: exported as a
// text-cell spreadsheet or as CSV, saved again by LibreOffice, imported with
// nothing altered; a real file's round trip changes only what was edited. And
// a table's author column, as CSV and as a spreadsheet.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

#include "CliProcess.h"
#include "CliTestFiles.h"
#include "files/OfficeConversion.h"
#include "table/Csv.h"
#include "table/OdsTable.h"

namespace vm::cli::test {
namespace {

using namespace table;


TEST(CliTable, ASpreadsheetTableSurvivesLibreOffice) {
  const QString office = vm::test::OfficeProgram();
  if (office.isEmpty()) GTEST_SKIP() << "no LibreOffice installed";
  QTemporaryDir dir, profile;
  // Texts a CSV round trip through a spreadsheet program alters.
  const QStringList titles{"0012",      "1/2", "=SUM(1;2)", "1e5", "1234567890123456789012",
                           "  blanks  "};
  QStringList files;
  for (int i = 0; i < titles.size(); ++i) {
    files << dir.filePath(QStringLiteral("in/%1.ods").arg(i));
    MakeSpreadsheet(files.back());
    ASSERT_EQ(RunCli({"set", "--engine", "builtin", "--in-place", "--title", titles[i],
                      "--comments", QString(70000, QLatin1Char('c')), files.back()})
                  .exitCode,
              0);
  }
  const QString table = dir.filePath("table.ods");
  const CliResult exported =
      RunCli({"export", "--engine", "builtin", "-o", table, dir.filePath("in")});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();

  // LibreOffice opens the table and saves it again, as an edit would.
  const vm::test::Conversion resave = vm::test::ConvertWithOffice(
      office, "ods", {table}, dir.filePath("edited"), profile.path());
  ASSERT_TRUE(resave.finished);
  const QString edited = dir.filePath("edited/table.ods");
  ASSERT_TRUE(QFileInfo::exists(edited)) << resave.log.toStdString();

  const CliResult imported =
      RunCli({"import", "--engine", "builtin", "--dry-run", "--json", edited});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  ASSERT_EQ(imported.Records().size(), size_t(titles.size()));
  for (const QJsonObject& record : imported.Records())
    EXPECT_EQ(record["status"], "unchanged") << record["path"].toString().toStdString();
}

TEST(CliTable, ACsvCellCutBySpreadsheetProgramIsRefused) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("a.ods"));
  WriteFile(dir.filePath("t.csv"), "path,comments\r\n" + dir.filePath("a.ods").toUtf8() + "," +
                                       QByteArray(65535, 'x') + "\r\n");
  const CliResult result = RunCli({"import", "--in-place", dir.filePath("t.csv")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.err.contains("export -o table.ods")) << result.err.toStdString();
}

// An author column sets the author of each kind, an empty cell clears it.
TEST(CliTable, AnAuthorColumnSetsAndClearsTheAuthor) {
  for (const char* table : {"table.csv", "table.ods"}) {
    SCOPED_TRACE(table);
    QTemporaryDir dir;
    const std::pair<const char*, const char*> authors[] = {
        {"sales.ods", "Bea"}, {"notes.odt", ""}, {"notes.docx", "Cy, \"jr\""}};
    std::vector<CsvRow> rows{{"path", "author"}};
    for (const auto& [fixture, author] : authors) {
      MakeSpreadsheet(dir.filePath(fixture), fixture);
      rows.push_back({dir.filePath(fixture), QString::fromUtf8(author)});
    }
    QByteArray bytes;
    if (QByteArray(table).endsWith(".ods")) {
      bytes = WriteOdsTable(rows);
    } else {
      for (const CsvRow& row : rows) bytes += CsvRecord(row);
    }
    WriteFile(dir.filePath(table), bytes);
    const CliResult imported =
        RunCli({"import", "--engine", "builtin", "--in-place", "--json", dir.filePath(table)});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    ASSERT_EQ(imported.Records().size(), std::size(authors));
    for (const QJsonObject& record : imported.Records())
      EXPECT_EQ(record["changes"].toObject()["author"].toObject()["old"], "Vellumark tests");
    for (const auto& [fixture, author] : authors)
      EXPECT_EQ(ShowOne(dir.filePath(fixture))["author"].toString(), QString::fromUtf8(author))
          << fixture;
  }
}

// A flat file whose properties hold what a table round trip once changed:
// formulas, tabs and CR LF line ends, a keyword with a comma, a custom
// property without a name, a typed one.
QByteArray TrickyFlatFile() {
  QByteArray bytes =
      ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.fods"));
  const qsizetype begin = bytes.indexOf("<office:meta>");
  const qsizetype end = bytes.indexOf("</office:meta>") + qsizetype(strlen("</office:meta>"));
  return bytes.replace(
      begin, end - begin,
      "<office:meta><dc:title>=HYPERLINK(\"http://example.invalid/\";\"open\")</dc:title>"
      "<dc:subject>+1 for the north</dc:subject><meta:keyword>sales</meta:keyword>"
      "<meta:keyword>north, south</meta:keyword>"
      "<dc:description>col1&#9;col2&#13;&#10;line2&#13;&#10;</dc:description>"
      "<meta:initial-creator>@ann</meta:initial-creator>"
      "<meta:user-defined meta:name=\"\">unnamed</meta:user-defined>"
      "<meta:user-defined meta:name=\"Count\" meta:value-type=\"float\">10</meta:user-defined>"
      "</office:meta>");
}

// Exported and imported with nothing edited, as CSV and as a spreadsheet,
// every value stays; CSV cells that would run as formulas open as text.
TEST(CliTable, ATableWithNothingEditedChangesNothing) {
  for (const char* format : {"csv", "ods"}) {
    SCOPED_TRACE(format);
    QTemporaryDir dir;
    const QString file = dir.filePath("a.fods");
    WriteFile(file, TrickyFlatFile());
    const QString table = dir.filePath(QStringLiteral("table.") + format);
    const CliResult exported = RunCli({"export", "--engine", "builtin", "-o", table, file});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    if (QByteArray(format) == "csv") {
      const QByteArray bytes = ReadFile(table);
      for (const char* inert : {",\"'=HYPERLINK(", ",'+1 for the north,", ",'@ann,"})
        EXPECT_TRUE(bytes.contains(inert)) << inert << "\n" << bytes.constData();
      for (const char* live : {",=", ",\"=", ",+", ",@"})
        EXPECT_FALSE(bytes.contains(live)) << live;
    }
    const CliResult imported =
        RunCli({"import", "--engine", "builtin", "--dry-run", "--json", table});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    ASSERT_EQ(imported.Records().size(), 1u);
    EXPECT_EQ(imported.Records()[0]["status"], "unchanged") << imported.out.toStdString();
  }
}

// A spreadsheet program drops the tabs and carriage returns of every cell;
// one title and one number are typed over. Only those two change, and the
// number stays a number.
TEST(CliTable, OnlyWhatWasEditedChanges) {
  QTemporaryDir dir;
  const QString file = dir.filePath("a.fods");
  WriteFile(file, TrickyFlatFile());
  const QJsonObject before = ShowOne(file);
  const QString table = dir.filePath("table.csv");
  ASSERT_EQ(RunCli({"export", "--engine", "builtin", "-o", table, file}).exitCode, 0);
  std::vector<CsvRow> rows = ParseCsv(ReadFile(table));
  ASSERT_EQ(rows.size(), 2u);
  for (QString& cell : rows[1]) cell.remove(QLatin1Char('\t')).remove(QLatin1Char('\r'));
  rows[1][rows[0].indexOf("title")] = "New title";
  rows[1][rows[0].indexOf("custom:Count")] = "11";
  QByteArray edited;
  for (const CsvRow& row : rows) edited += CsvRecord(row);
  WriteFile(table, edited);

  const CliResult imported =
      RunCli({"import", "--engine", "builtin", "--in-place", "--json", table});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  ASSERT_EQ(imported.Records().size(), 1u);
  const QJsonObject changes = imported.Records()[0]["changes"].toObject();
  EXPECT_EQ(changes.keys(), (QStringList{"custom", "title"})) << imported.out.toStdString();
  EXPECT_EQ(changes["custom"].toObject().keys(), QStringList{"Count"});
  const QJsonObject after = ShowOne(file);
  EXPECT_EQ(after["title"], "New title");
  EXPECT_EQ(after["custom"].toObject()["Count"].toObject(),
            (QJsonObject{{"type", "number"}, {"value", 11}}));
  for (const char* kept : {"subject", "keywords", "comments", "author"})
    EXPECT_EQ(after[kept], before[kept]) << kept;
  EXPECT_EQ(after["comments"], "col1\tcol2\r\nline2\r\n");
  EXPECT_EQ(after["custom"].toObject()[""], before["custom"].toObject()[""]);
}

// A keyword stored with a comma in it ("north, south") is one keyword for
// show, --add-keywords and an edited table's keywords cell alike.
TEST(CliTable, AStoredKeywordIsNeverSplit) {
  QTemporaryDir dir;
  const QString file = dir.filePath("a.fods");
  WriteFile(file, TrickyFlatFile());
  const auto keywords = [&] { return ShowOne(file)["keywords"].toArray().toVariantList(); };
  EXPECT_EQ(keywords(), (QVariantList{"sales", "north, south"}));
  ASSERT_EQ(
      RunCli({"set", "--engine", "builtin", "--in-place", "--add-keywords", "new", file}).exitCode,
      0);
  EXPECT_EQ(keywords(), (QVariantList{"sales", "north, south", "new"}));
  const QString table = dir.filePath("table.csv");
  WriteFile(table,
            CsvRecord({"path", "keywords"}) + CsvRecord({file, "sales, north, south, new, extra"}));
  const CliResult imported = RunCli({"import", "--engine", "builtin", "--in-place", table});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  EXPECT_EQ(keywords(), (QVariantList{"sales", "north, south", "new", "extra"}));
}

// The bytes of one entry of the package at path; empty when it has none.
QByteArray EntryOf(const QString& path, const char* name) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  if (!archive) return {};
  QByteArray bytes;
  zip_stat_t stat;
  if (zip_file_t* file =
          zip_stat(archive, name, 0, &stat) == 0 ? zip_fopen(archive, name, 0) : nullptr) {
    bytes.resize(qsizetype(stat.size));
    bytes.truncate(qsizetype(std::max<zip_int64_t>(0, zip_fread(file, bytes.data(), stat.size))));
    zip_fclose(file);
  }
  zip_discard(archive);
  return bytes;
}

// LibreOffice opens the exported CSV with its usual settings: no cell becomes
// a formula, and the CSV it saves again imports with nothing changed.
TEST(CliTable, ACsvTableOpensAsTextInLibreOfficeAndComesBack) {
  const QString office = vm::test::OfficeProgram();
  if (office.isEmpty()) GTEST_SKIP() << "no LibreOffice installed";
  QTemporaryDir dir, profile;
  const QString file = dir.filePath("a.fods");
  WriteFile(file, TrickyFlatFile());
  const QString table = dir.filePath("table.csv");
  ASSERT_EQ(RunCli({"export", "--engine", "builtin", "-o", table, file}).exitCode, 0);
  for (const char* format : {"ods", "csv"}) {
    SCOPED_TRACE(format);
    const vm::test::Conversion convert = vm::test::ConvertWithOffice(
        office, format, {table}, dir.filePath(QStringLiteral("by-office-") + format),
        profile.path());
    ASSERT_TRUE(convert.finished);
    const QString saved = dir.filePath(QStringLiteral("by-office-%1/table.%1").arg(format));
    ASSERT_TRUE(QFileInfo::exists(saved)) << convert.log.toStdString();
    if (QByteArray(format) == "ods") {
      const QByteArray content = EntryOf(saved, "content.xml");
      ASSERT_TRUE(content.contains("HYPERLINK")) << content.constData();
      EXPECT_FALSE(content.contains("table:formula")) << content.constData();
      continue;
    }
    const CliResult imported =
        RunCli({"import", "--engine", "builtin", "--dry-run", "--json", saved});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    ASSERT_EQ(imported.Records().size(), 1u);
    EXPECT_EQ(imported.Records()[0]["status"], "unchanged") << imported.out.toStdString();
  }
}

}  // namespace
}  // namespace vm::cli::test
