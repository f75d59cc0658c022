// How the executable answers a person at a terminal: help, version, manual
// page, and every usage mistake with exit status 2 before anything happens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "CliTestFiles.h"

namespace vm::cli::test {
namespace {

// Help goes to stdout with exit 0 and leaves stderr empty.
TEST(CliUsage, HelpAndVersion) {
  const CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: vellumark-cli COMMAND"));
  EXPECT_TRUE(help.out.contains("--add-keywords TEXT"));
  EXPECT_TRUE(help.err.isEmpty());
  const CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // VELLUMARK_VERSION_TEXT is a string literal joined to the prefix at compile time, so the check
  // follows the built version.
  EXPECT_TRUE(version.out.startsWith("vellumark-cli " VELLUMARK_VERSION_TEXT))
      << version.out.toStdString();
}

TEST(CliUsage, ManualPageRenders) {
  // The page must exist whether or not man is installed; only the rendering is skipped without
  // man.
  ASSERT_TRUE(QFile::exists(VELLUMARK_CLI_MANPAGE));
  if (QStandardPaths::findExecutable("man").isEmpty()) GTEST_SKIP() << "man is not installed";
  QProcess man;
  // -l renders this file instead of looking up an installed page, and -Tutf8 asks for UTF-8 text
  // output.
  man.start("man", {"-l", "-Tutf8", VELLUMARK_CLI_MANPAGE});
  ASSERT_TRUE(man.waitForFinished(60'000));
  // Bold and underline come as overstrikes when the output is no terminal.
  const QString page =
      QString::fromUtf8(man.readAllStandardOutput()).remove(QRegularExpression(".\\x08"));
  // The exit code is checked after stdout is read, so a failed render still prints its stderr.
  EXPECT_EQ(man.exitCode(), 0) << man.readAllStandardError().toStdString();
  EXPECT_TRUE(page.contains("SYNOPSIS"));
  EXPECT_TRUE(page.contains("EXIT STATUS"));
}

// Wherever the program describes itself, it names the kinds of document it
// changes, not spreadsheets alone.
TEST(CliUsage, EveryDescriptionNamesEveryKind) {
  // Text up to the first blank line; for "A\n\nB" this gives "A".
  const auto firstParagraph = [](const QByteArray& text) {
    return QString::fromUtf8(text).section(QStringLiteral("\n\n"), 0, 0);
  };
  QFile man(VELLUMARK_CLI_MANPAGE);
  ASSERT_TRUE(man.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(man.readAll());
  // Section 1 of the blank-line split is the second paragraph of the README.
  const QString readme = QString::fromUtf8(ReadFile(VELLUMARK_SOURCE_DIR "/README.md"))
                             .section(QStringLiteral("\n\n"), 1, 1);  // after the heading
  // Each description comes from a different source: the start of --help output, the line after
  // ".SH NAME" in the manual source, the README's first paragraph, and the packaging description
  // file.
  const struct {
    const char* where;
    QString text;
  } descriptions[] = {
      {"--help", firstParagraph(RunCli({"--help"}).out)},
      {"man NAME", page.section(QStringLiteral(".SH NAME\n"), 1).section(u'\n', 0, 0)},
      {"README", readme},
      {"package", QString::fromUtf8(ReadFile(VELLUMARK_SOURCE_DIR "/packaging/description.txt"))},
  };
  for (const auto& d : descriptions) {
    SCOPED_TRACE(d.where);
    // Newlines become spaces so that a phrase wrapped across lines, such as "Office Open" and
    // "XML", still matches. Backslashes are removed so escapes in the manual source do not split
    // words.
    const QString text = QString(d.text).replace(u'\n', u' ').remove(QStringLiteral("\\"));
    EXPECT_TRUE(text.contains("OpenDocument")) << text.toStdString();
    EXPECT_TRUE(text.contains("Office Open XML")) << text.toStdString();
    if (QByteArray(d.where) == "man NAME") continue;  // one line: the families only
    for (const char* kind : {"spreadsheets", "presentations", "drawings", "flat"})
      EXPECT_TRUE(text.contains(kind)) << kind << ": " << text.toStdString();
  }
}

// name also becomes the test's suffix, for example
// Cases/CliUsageError.ExitsWithTwoAndOneLineAndTouchesNothing/NoCommand. message is a substring
// expected on the first stderr line. "DIR" in arguments stands for the temporary folder itself.
struct UsageCase {
  const char* name;
  QStringList arguments;  // "OUT" is the test's output folder, "FILE" a spreadsheet
  const char* message;
};

class CliUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageError, ExitsWithTwoAndOneLineAndTouchesNothing) {
  QTemporaryDir dir;
  // in/Budget.ods and in2/Budget.ods share a file name for the NameClash case. FILE is the first
  // of the two.
  const QString file = dir.filePath("in/Budget.ods");
  MakeSpreadsheet(file);
  MakeSpreadsheet(dir.filePath("in2/Budget.ods"));
  QDir().mkpath(dir.filePath("out"));
  // An empty plain file. It serves as an output that is no folder, and as a table without a header
  // row for BadCsv.
  QFile(dir.filePath("plain")).open(QIODevice::WriteOnly);
  QStringList arguments = GetParam().arguments;
  // replaceInStrings replaces substrings, so "DIR/none" becomes a path inside the temporary
  // folder.
  arguments.replaceInStrings("OUT", dir.filePath("out")).replaceInStrings("FILE", file);
  arguments.replaceInStrings("DIR", dir.path());
  // The snapshot covers the whole temporary folder, so a usage error must neither write into out
  // nor alter any source.
  const auto before = Snapshot(dir.path());
  const CliResult result = RunCli(arguments);
  EXPECT_EQ(result.exitCode, 2);
  // trimmed drops the final newline, leaving exactly the message line and the hint line.
  const QList<QByteArray> lines = result.err.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2) << result.err.toStdString();
  EXPECT_TRUE(lines[0].startsWith("vellumark-cli: ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(GetParam().message)) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "Try 'vellumark-cli --help' for more information.");
  EXPECT_TRUE(result.out.isEmpty());
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// The lambda turns each case's name into its test name, so a failure reports which case broke.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageError,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownOption",
                  {"set", "--colour", "red", "-o", "OUT", "FILE"},
                  "unknown option --colour"},
        UsageCase{"NoOutput", {"set", "--title", "T", "FILE"}, "--output DIR or --in-place"},
        UsageCase{"BothOutputs",
                  {"set", "--title", "T", "-o", "OUT", "--in-place", "FILE"},
                  "exclude each other"},
        UsageCase{"MissingOutputFolder",
                  {"set", "--title", "T", "-o", "DIR/none", "FILE"},
                  "does not exist"},
        UsageCase{
            "OutputIsAFile", {"set", "--title", "T", "-o", "DIR/plain", "FILE"}, "is not a folder"},
        UsageCase{"ConflictingTitles",
                  {"set", "--title", "T", "--title-from-filename", "-o", "OUT", "FILE"},
                  "only one way"},
        UsageCase{"UnknownField",
                  {"set", "--comments-format", "{author}", "-o", "OUT", "FILE"},
                  "unknown field {author}"},
        UsageCase{"KeepMtimeWithOutput",
                  {"set", "--title", "T", "-o", "OUT", "--keep-mtime", "FILE"},
                  "needs --in-place"},
        UsageCase{"NameClash",
                  {"set", "--title", "T", "-o", "OUT", "DIR/in/Budget.ods", "DIR/in2/Budget.ods"},
                  "would both be saved as"},
        UsageCase{
            "OverASource", {"set", "--title", "T", "-o", "DIR/in", "FILE"}, "over the source"},
        UsageCase{"NearMissOption",
                  {"set", "--comment", "C", "-o", "OUT", "FILE"},
                  "unknown option --comment; did you mean --comments?"},
        UsageCase{"OtherProgramsWord",
                  {"set", "--description", "C", "-o", "OUT", "FILE"},
                  "unknown option --description; did you mean --comments?"},
        UsageCase{"ValueIsAnOption",
                  {"set", "--title", "-o", "OUT", "FILE"},
                  "--title would take the option -o as its value; write --title=-o if that is "
                  "meant"},
        UsageCase{"UnknownCustomType",
                  {"set", "--set", "Count=3:integer", "-o", "OUT", "FILE"},
                  "\"integer\" is no type (types: text, number, date, boolean, duration)"},
        UsageCase{"IncludeOfNoKind",
                  {"set", "--title", "T", "--include", "docx xls", "-o", "OUT", "DIR/in"},
                  "--include: .xls is no kind of document this program reads"},
        UsageCase{"BadCsv", {"import", "--in-place", "DIR/plain"}, "header row"},
        UsageCase{"MissingCsv", {"import", "--in-place", "DIR/none.csv"}, "cannot read"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vm::cli::test
