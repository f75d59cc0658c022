// Tables and lists from anyone: each is refused in words as soon as it passes
// its limit, in a process whose address space is far below what reading them
// whole would take.
#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "CliTestFiles.h"
#include "HandmadeSheet.h"
#include "table/Csv.h"
#include "table/InputLimits.h"

namespace vm::cli::test {
namespace {

using namespace table;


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
      {"a run of 2,000,000,000 blanks",
       Row(file + Cell("<text:s text:c=\"2000000000\"/>") + Cell("")),
       "a cell holds more than 15728640 characters"},
      {"two cells that together take more than a file's properties may",
       Row(file + Cell("<text:s text:c=\"8000000\"/>") + Cell("<text:s text:c=\"8000000\"/>")),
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

// A fixture of the repository with one entry's bytes replaced.
void MakeWithEntry(const QString& path, const char* fixture, const char* entry,
                   const QByteArray& bytes) {
  MakeSpreadsheet(path, fixture);
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
  ASSERT_NE(archive, nullptr);
  zip_source_t* source =
      zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
  ASSERT_GE(zip_file_add(archive, entry, source, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(archive), 0);
}

// A property part the reader refuses (larger than it reads, or no XML) fails
// its file in words that name the file once, whether shown or changed.
TEST(CliBoundedInputs, APartTheReaderRefusesNamesItsFileOnce) {
  const QByteArray huge(17 * 1024 * 1024, 'x');
  const struct {
    const char* name;
    const char* fixture;
    const char* entry;
    QByteArray bytes;
  } cases[] = {
      {"large-meta.ods", "sales.ods", "meta.xml",
       "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta><dc:description>" +
           huge + "</dc:description></office:meta></office:document-meta>"},
      {"broken-meta.ods", "sales.ods", "meta.xml", "<office:document-meta"},
      {"large-core.docx", "notes.docx", "docProps/core.xml",
       "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
       "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description>" +
           huge + "</dc:description></cp:coreProperties>"},
      {"broken-core.docx", "notes.docx", "docProps/core.xml", "<cp:coreProperties"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(c.name);
    MakeWithEntry(path, c.fixture, c.entry, c.bytes);
    for (const QStringList& command :
         {QStringList{"show"}, QStringList{"set", "--in-place", "--no-undo", "--title", "x"}}) {
      const CliResult result = RunCli(command + QStringList{"--engine", "builtin", path});
      EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
      EXPECT_EQ(result.err.count(QByteArray("The file \"") + c.name + "\""), 1)
          << result.err.toStdString();
    }
  }
}

// The longest texts import takes are read back; a change that would make a
// file's properties outgrow them fails its file, and one that leaves them no
// larger is made.
TEST(CliBoundedInputs, WhatImportWritesIsReadBack) {
  QTemporaryDir dir;
  const QString file = dir.filePath("a.ods");
  MakeSpreadsheet(file);
  const auto import = [&](const char* column, const QString& text) {
    WriteFile(dir.filePath("t.csv"), CsvRecord({"path", column}) + CsvRecord({file, text}));
    return RunCli({"import", "--engine", "builtin", "--in-place", "--no-undo", "--json",
                   dir.filePath("t.csv")});
  };
  // Within the limit with what the file holds besides.
  const QString longest(limits::kPropertyBytes - 4096, u'c');
  const CliResult fits = import("comments", longest);
  ASSERT_EQ(fits.exitCode, 0) << fits.err.toStdString();
  EXPECT_EQ(ShowOne(file)["comments"].toString(), longest);
  const CliResult outgrown = import("title", QString(8192, u't'));
  EXPECT_EQ(outgrown.exitCode, 1);
  EXPECT_TRUE(outgrown.err.contains("its properties would take more than 15 MiB once stored"))
      << outgrown.err.toStdString();
  EXPECT_EQ(ShowOne(file)["title"], "Quarterly sales");
  EXPECT_EQ(import("title", "Short").exitCode, 0);
  EXPECT_EQ(ShowOne(file)["title"], "Short");
}

}  // namespace
}  // namespace vm::cli::test
