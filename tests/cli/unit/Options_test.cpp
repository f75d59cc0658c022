// The command line as typed: what it asks for, and every mistake it refuses.
#include "cli/Options.h"

#include <gtest/gtest.h>

#include "cli/HelpText.h"

namespace vm::cli {
namespace {

Options Parse(QStringList words) {
  words.prepend(QStringLiteral("vellumark-cli"));
  return ParseOptions(words);
}

TEST(ParseOptions, ReadsASetCommand) {
  const Options o = Parse({"set",
                           "--title=",
                           "--subject",
                           "S",
                           "--add-keywords",
                           "a,b",
                           "--remove-keywords=c",
                           "--comments-format",
                           "{stem}",
                           "-o",
                           "out",
                           "-j",
                           "3",
                           "--json",
                           "--quiet",
                           "--engine",
                           "builtin",
                           "--refuse-signed",
                           "x.ods",
                           "--",
                           "--odd.ods"});
  EXPECT_EQ(o.command, Command::Set);
  EXPECT_EQ(o.title.text, QString(""));  // an empty text clears
  EXPECT_EQ(o.subject.text, QString("S"));
  EXPECT_FALSE(o.keywords.Changes());
  EXPECT_EQ(o.addKeywords, "a,b");
  EXPECT_EQ(o.removeKeywords, "c");
  EXPECT_EQ(o.comments.format, QString("{stem}"));
  EXPECT_EQ(o.outputFolder, "out");
  EXPECT_EQ(o.jobs, 3);
  EXPECT_TRUE(o.json && o.quiet && o.refuseSigned);
  EXPECT_EQ(o.engine, EngineChoice::Builtin);
  EXPECT_EQ(o.paths, (QStringList{"x.ods", "--odd.ods"}));
}

TEST(ParseOptions, HelpAndVersionWinAnywhere) {
  EXPECT_EQ(Parse({"--help"}).command, Command::Help);
  EXPECT_EQ(Parse({"set", "--bogus", "-h"}).command, Command::Help);
  EXPECT_EQ(Parse({"--version"}).command, Command::Version);
  EXPECT_EQ(Parse({"show", "-V"}).command, Command::Version);
}

TEST(ParseOptions, ShowExportImport) {
  EXPECT_EQ(Parse({"show", "--json", "a", "b"}).paths.size(), 2);
  EXPECT_EQ(Parse({"export", "--json", "a"}).exportFormat, ExportFormat::Json);
  EXPECT_EQ(Parse({"export", "a"}).exportFormat, ExportFormat::Csv);
  const Options import = Parse({"import", "--dry-run", "t.csv"});
  EXPECT_TRUE(import.dryRun);
  EXPECT_TRUE(Parse({"import", "--in-place", "--keep-mtime", "t.csv"}).keepMtime);
}

struct UsageCase {
  QStringList words;
  const char* message;  // a part of the one-line message
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, RefusesWithAOneLineMessage) {
  try {
    Parse(GetParam().words);
    ADD_FAILURE() << "accepted: " << GetParam().words.join(' ').toStdString();
  } catch (const UsageError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        UsageCase{{}, "no command"}, UsageCase{{"frobnicate"}, "unknown command"},
        UsageCase{{"set", "--titel", "x", "-o", "o", "a"}, "unknown option --titel"},
        UsageCase{{"--title", "x"}, "give the command"},
        UsageCase{{"set", "--title", "x", "a"}, "--output DIR or --in-place"},
        UsageCase{{"set", "--title", "x", "-o", "o", "--in-place", "a"}, "exclude each other"},
        UsageCase{{"set", "--title", "x", "-o", "o"}, "at least one file"},
        UsageCase{{"set", "-o", "o", "a"}, "nothing to change"},
        UsageCase{{"set", "--title", "x", "--title-from-filename", "-o", "o", "a"},
                  "title only one way"},
        UsageCase{{"set", "--subject", "x", "--subject-format", "{stem}", "-o", "o", "a"},
                  "subject only one way"},
        UsageCase{{"set", "--keywords", "x", "--add-keywords", "y", "-o", "o", "a"},
                  "--keywords replaces"},
        UsageCase{{"set", "--title-format", "{size}", "-o", "o", "a"}, "unknown field {size}"},
        UsageCase{{"set", "--title", "x", "-o", "o", "--keep-mtime", "a"}, "needs --in-place"},
        UsageCase{{"set", "--title", "x", "-o", "o", "--jobs", "0", "a"}, "at least 1"},
        UsageCase{{"set", "--title", "x", "-o", "o", "--jobs", "many", "a"}, "whole number"},
        UsageCase{{"set", "--title", "x", "-o", "o", "--engine", "fast", "a"},
                  "auto, builtin or office"},
        UsageCase{{"set", "--title"}, "--title needs a value"},
        UsageCase{{"set", "--in-place=yes", "--title", "x", "a"}, "takes no value"},
        UsageCase{{"set", "--title", "x", "--output=", "a"}, "needs a folder"},
        UsageCase{{"show", "--title", "x", "a"}, "does not apply to show"},
        UsageCase{{"show", "--in-place", "a"}, "does not apply to show"},
        UsageCase{{"export", "--dry-run", "a"}, "does not apply to export"},
        UsageCase{{"import", "--title", "x", "t.csv"}, "does not apply to import"},
        UsageCase{{"import", "--in-place", "a.csv", "b.csv"}, "one CSV file"},
        UsageCase{{"import", "--in-place"}, "the CSV file"}));

TEST(HelpText, EveryOptionTheParserKnowsIsExplained) {
  const QString help = HelpText();
  for (const char* option : {"--title",          "--title-from-filename",
                             "--title-format",   "--subject",
                             "--subject-format", "--keywords",
                             "--add-keywords",   "--remove-keywords",
                             "--comments",       "--comments-format",
                             "--from-settings",  "--output",
                             "--in-place",       "--engine",
                             "--dry-run",        "--jobs",
                             "--json",           "--csv",
                             "--quiet",          "--keep-mtime",
                             "--refuse-signed",  "--help",
                             "--version"})
    EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
  for (const QString& line : help.split('\n')) EXPECT_LE(line.size(), 90) << line.toStdString();
}

TEST(ManPage, MadeFromTheHelpText) {
  const QString page = ManPage(QStringLiteral("1.2.3"));
  EXPECT_TRUE(page.startsWith(".TH VELLUMARK-CLI 1"));
  EXPECT_TRUE(page.contains("vellumark-cli 1.2.3"));
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH COMMANDS", ".SH FIELDS", ".SH EXIT STATUS"})
    EXPECT_TRUE(page.contains(QLatin1String(section))) << section;
  EXPECT_TRUE(page.contains("\\fB\\-\\-add\\-keywords TEXT\\fR"));
  // No line may start with a control character roff would take as a request.
  for (const QString& line : page.split('\n')) {
    if (line.startsWith('.') || line.startsWith('\'')) {
      EXPECT_TRUE(line.at(1).isUpper()) << line.toStdString();
    }
  }
}

}  // namespace
}  // namespace vm::cli
