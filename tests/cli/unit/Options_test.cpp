// The command line as typed: what it asks for, and every mistake it refuses.
#include "cli/Options.h"

#include <gtest/gtest.h>

#include "cli/HelpText.h"
#include "cli/NearestName.h"
#include "engine/DocumentKinds.h"

namespace vm::cli {
namespace {

// ParseOptions takes the whole argument list with the program name first, as main receives it;
// Parse adds that name so each test lists only the words typed after it.
Options Parse(QStringList words) {
  words.prepend(QStringLiteral("vellumark-cli"));
  return ParseOptions(words);
}

TEST(ParseOptions, ReadsASetCommand) {
  // Joined and separate option values are mixed; the "--" ends the options, so "--odd.ods" after
  // it is read as a path.
  const Options o = Parse({"set",
                           "--title=",
                           "--subject",
                           "S",
                           "--add-keywords",
                           "a,b",
                           "--remove-keywords=c",
                           "--comments-format",
                           "{stem}",
                           "--author=",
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
  // A joined "--title=" gives an empty text rather than no value.
  EXPECT_EQ(o.title.text, QString(""));  // an empty text clears
  EXPECT_EQ(o.subject.text, QString("S"));
  // Adding and removing keywords leave the keywords replacement unset; the lists are kept as given
  // in addKeywords and removeKeywords.
  EXPECT_FALSE(o.keywords.Changes());
  EXPECT_EQ(o.addKeywords, "a,b");
  EXPECT_EQ(o.removeKeywords, "c");
  EXPECT_EQ(o.comments.format, QString("{stem}"));
  EXPECT_EQ(o.author.text, QString(""));  // an empty text clears the author too
  EXPECT_EQ(o.outputFolder, "out");
  EXPECT_EQ(o.jobs, 3);
  EXPECT_TRUE(o.json && o.quiet && o.refuseSigned);
  EXPECT_EQ(o.engine, engine::EngineKind::Builtin);
  // Paths before and after "--" are gathered in the order typed.
  EXPECT_EQ(o.paths, (QStringList{"x.ods", "--odd.ods"}));
}

// --set NAME=VALUE[:TYPE] and --unset NAME: a type only where the last ':'
// names one, each value checked against its type.
TEST(ParseOptions, CustomPropertiesWithTheirTypes) {
  using engine::CustomType;
  using engine::CustomValue;
  // One --set value, with the name, type and normalized text it must give.
  struct Case {
    const char* given;
    const char* name;
    CustomType type;
    const char* value;
  };
  // Only the part after the last ':' is checked for a type, so "At=...T09:30:00:date" keeps its
  // inner colons; boolean words are stored as "true" or "false", and "Empty=" gives empty text.
  const Case cases[] = {
      {"Count=3:number", "Count", CustomType::Number, "3"},
      {"Time=10:30", "Time", CustomType::Text, "10:30"},
      {"Url=http://x:text", "Url", CustomType::Text, "http://x"},
      {"Due=2024-05-01:date", "Due", CustomType::Date, "2024-05-01"},
      {"At=2024-05-01T09:30:00:date", "At", CustomType::Date, "2024-05-01T09:30:00"},
      {"Done=yes:boolean", "Done", CustomType::Boolean, "true"},
      {"Done=0:boolean", "Done", CustomType::Boolean, "false"},
      {"Spent=PT1H30M:duration", "Spent", CustomType::Duration, "PT1H30M"},
      {"Empty=", "Empty", CustomType::Text, ""},
      {"Eq=a=b", "Eq", CustomType::Text, "a=b"},
      // Only letters after the last ':' are taken for a type; anything else
      // is text, and ":text" keeps a text that ends like a type.
      {"Url=http://host/a", "Url", CustomType::Text, "http://host/a"},
      {"Ratio=1:2", "Ratio", CustomType::Text, "1:2"},
      {"Trail=a:", "Trail", CustomType::Text, "a:"},
      {"Note=see:below:text", "Note", CustomType::Text, "see:below"},
      {"Ver=v:2b", "Ver", CustomType::Text, "v:2b"},
  };
  // Each value is parsed alone; custom is keyed by name, so exactly one entry must come out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Options o = Parse({"set", "--set", c.given, "--in-place", "x.odt"});
    ASSERT_EQ(o.custom.size(), 1u);
    EXPECT_EQ(o.custom.begin()->first, c.name);
    EXPECT_EQ(o.custom.begin()->second, (CustomValue{c.type, c.value}));
  }
  const Options unset = Parse({"set", "--unset", "Old", "--in-place", "x.odt"});
  // An unset name maps to nullopt, which marks the property for removal rather than giving it a
  // value.
  EXPECT_EQ(unset.custom.at("Old"), std::nullopt);
  // Refused: a missing '=', an empty name, a value its type rejects, a type word that is unknown
  // or not lower case, and letters after the last ':' that name no type, such as "below" or
  // "mailto"; only ":text" keeps such a value as text.
  for (const char* wrong :
       {"NoValue", "=x", "N=abc:number", "D=May 1:date", "B=maybe:boolean", "S=1 hour:duration",
        "Count=3:integer", "Count=3:Number", "Note=see:below", "Url=mailto:someone"})
    EXPECT_THROW(Parse({"set", "--set", wrong, "--in-place", "x.odt"}), UsageError) << wrong;
  // Setting and unsetting the same name in one run is refused, and --set is refused by show.
  EXPECT_THROW(Parse({"set", "--set", "A=1", "--unset", "A", "--in-place", "x"}), UsageError);
  EXPECT_THROW(Parse({"show", "--set", "A=1", "x"}), UsageError);
}

TEST(ParseOptions, ListsExtensionsAndOutputsForScripts) {
  // The names are to be read from standard input, separated by NUL bytes.
  const Options o = Parse({"set", "--title", "T", "--files-from", "-", "--null", "--include",
                           ".OTS, odt", "--include-templates", "--no-clobber", "-o", "out"});
  EXPECT_EQ(o.filesFrom, "-");
  EXPECT_TRUE(o.nullSeparated && o.noClobber);
  // ".OTS, odt" is lower-cased and its dot and blanks dropped; "ods" always comes first, and "ots"
  // appears once although both the list and --include-templates ask for it.
  EXPECT_EQ(o.extensions, (QStringList{"ods", "ots", "odt"}));
  // No paths are needed on the command line when --files-from names the list.
  EXPECT_TRUE(o.paths.isEmpty());  // the list names them
  // --null is refused when no --files-from list is given, --no-clobber is refused together with
  // --in-place, and a pattern, an unread kind or a show with no file are each refused.
  EXPECT_THROW(Parse({"show", "--null", "x"}), UsageError);
  EXPECT_THROW(Parse({"set", "--title", "T", "--no-clobber", "--in-place", "x"}), UsageError);
  EXPECT_THROW(Parse({"show", "--include", "*.ods", "x"}), UsageError);
  EXPECT_THROW(Parse({"show", "--include", "odt,xls", "x"}), UsageError);
  EXPECT_THROW(Parse({"show", "--include", "pdf", "x"}), UsageError);
  EXPECT_THROW(Parse({"show"}), UsageError);
  // For export, -o names the table file to write; --json is refused beside it.
  EXPECT_EQ(Parse({"export", "-o", "t.ods", "x"}).exportTo, "t.ods");
  EXPECT_THROW(Parse({"export", "--json", "-o", "t.ods", "x"}), UsageError);
}

// Blanks separate extensions as commas do, and "all" takes every kind the
// engine reads: each word names kinds or the whole option is refused.
TEST(ParseOptions, IncludeNamesKindsTheEngineReads) {
  // Builds a show command with one --include per given word and returns the extensions it yields.
  const auto extensions = [](const QStringList& includes) {
    QStringList words{"show"};
    for (const QString& include : includes) words << "--include" << include;
    return Parse(words << "x").extensions;
  };
  EXPECT_EQ(extensions({"docx xlsx"}), (QStringList{"ods", "docx", "xlsx"}));
  EXPECT_EQ(extensions({" .DOCX,\tpptx ,"}), (QStringList{"ods", "docx", "pptx"}));
  // The same kind named twice, in any case, is kept once.
  EXPECT_EQ(extensions({"odt", "ODT"}), (QStringList{"ods", "odt"}));
  const QStringList all = extensions({"all"});
  EXPECT_EQ(all, engine::DocumentExtensions());
  // "all" takes in the other kinds, so naming one beside it adds nothing.
  EXPECT_EQ(extensions({"odt", "all"}).size(), all.size());
  for (const char* kind : {"ots", "fodt", "docm", "xltx", "ppsx", "otg"})
    EXPECT_TRUE(all.contains(kind)) << kind;
  EXPECT_FALSE(all.contains("odb"));  // a database's properties live elsewhere
  // --include-templates alone adds only "ots" to the default "ods".
  EXPECT_EQ(Parse({"show", "--include-templates", "x"}).extensions, (QStringList{"ods", "ots"}));
}

// A value that is one of the options was most likely left out; joined with
// '=' it is taken as given. Words that merely begin with '-' stay values.
TEST(ParseOptions, AValueThatNamesAnOptionMustBeJoined) {
  // A separate value that is itself a known option, with or without a joined value, is refused as
  // a likely missing value.
  for (const char* option : {"-o", "--in-place", "--output=x", "-q", "--json", "-j"})
    EXPECT_THROW(Parse({"set", "--title", option, "--in-place", "a"}), UsageError) << option;
  // Joined with '=', the same word is taken literally.
  EXPECT_EQ(Parse({"set", "--title=-o", "--in-place", "a"}).title.text, QString("-o"));
  // "-", a text starting with a dash, and an option this parser does not know stay plain values.
  EXPECT_EQ(Parse({"set", "--subject", "-", "--in-place", "a"}).subject.text, QString("-"));
  EXPECT_EQ(Parse({"set", "--subject", "-5 %", "--in-place", "a"}).subject.text, QString("-5 %"));
  EXPECT_EQ(Parse({"set", "--comments", "--not-ours", "--in-place", "a"}).comments.text,
            QString("--not-ours"));
  // "-" after --files-from is a value, not an option.
  EXPECT_EQ(Parse({"show", "--files-from", "-"}).filesFrom, "-");
}

// Help and version are honoured wherever they appear, even after an unknown option that would
// otherwise be refused.
TEST(ParseOptions, HelpAndVersionWinAnywhere) {
  EXPECT_EQ(Parse({"--help"}).command, Command::Help);
  EXPECT_EQ(Parse({"set", "--bogus", "-h"}).command, Command::Help);
  EXPECT_EQ(Parse({"--version"}).command, Command::Version);
  EXPECT_EQ(Parse({"show", "-V"}).command, Command::Version);
}

// Export writes CSV unless --json is given; import accepts --dry-run and, with --in-place,
// --keep-mtime.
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
  // A substring, so each case checks only the words that identify its refusal.
  const char* message;  // a part of the one-line message
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

// Every refusal must throw UsageError whose message holds the expected part on a single line;
// accepting the words fails the test.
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

// The cases cover unknown commands and options with the name suggested, a value that names an
// option, type and kind errors, missing or conflicting destinations, options that do not fit the
// command, bad numbers and import needing exactly one CSV file.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        UsageCase{{}, "no command"}, UsageCase{{"frobnicate"}, "unknown command"},
        UsageCase{{"set", "--titel", "x", "-o", "o", "a"},
                  "unknown option --titel; did you mean --title?"},
        UsageCase{{"set", "--comment", "x", "-o", "o", "a"},
                  "unknown option --comment; did you mean --comments?"},
        UsageCase{{"set", "--description=x", "-o", "o", "a"},
                  "unknown option --description; did you mean --comments?"},
        UsageCase{{"set", "--keyword", "x", "-o", "o", "a"},
                  "unknown option --keyword; did you mean --keywords?"},
        UsageCase{{"set", "-title", "x", "-o", "o", "a"},
                  "unknown option -title; did you mean --title?"},
        UsageCase{{"set", "--title", "-o", "o", "a"},
                  "--title would take the option -o as its value; write --title=-o if that is "
                  "meant"},
        UsageCase{{"set", "-o", "--in-place", "--title", "x", "a"},
                  "write --output=--in-place if that is meant"},
        UsageCase{{"set", "--set", "Count=3:integer", "-o", "o", "a"},
                  "--set Count: \"integer\" is no type (types: text, number, date, boolean, "
                  "duration); to keep \"3:integer\" as text, write Count=3:integer:text"},
        UsageCase{{"show", "--include", "docx xls", "a"},
                  "--include: .xls is no kind of document this program reads; it reads ods ots "
                  "odt"},
        UsageCase{{"show", "--include", "*.docx", "a"},
                  "--include takes extensions such as odt,docx or the word all"},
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

// A slip of a letter or two finds the name meant; a word far from every
// name finds none, rather than a guess that would mislead.
TEST(NearestName, SuggestsOnlyWhatIsClose) {
  // Suggestions come from these names, and from the synonyms map, which sends "description" to
  // "comments" though the spelling is far apart.
  const QStringList names{"title", "comments", "keywords", "output", "in-place", "json", "csv"};
  const std::map<QString, QString> synonyms{{"description", "comments"}};
  const struct {
    const char* given;
    // An empty string means no suggestion.
    const char* nearest;
  } cases[] = {
      {"titel", "title"},
      {"comment", "comments"},
      {"Keyword", "keywords"},
      {"inplace", "in-place"},
      {"ouptut", "output"},
      {"jsno", "json"},
      {"description", "comments"},
      {"colour", ""},
      {"x", ""},
      {"cvs", "csv"},
      {"js", ""},
      {"titles-from", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NearestName(c.given, names, synonyms), c.nearest) << c.given;
  // "abcd" to "badc" is 2 only if swapping two neighbouring letters counts as one edit; an empty
  // string against "abc" needs one insertion per letter.
  EXPECT_EQ(EditDistance("abcd", "badc"), 2);
  EXPECT_EQ(EditDistance("", "abc"), 3);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3);
}

TEST(HelpText, EveryOptionTheParserKnowsIsExplained) {
  // Each option must appear in the help text, and no help line may be longer than 90 characters.
  const QString help = HelpText();
  for (const char* option : {"--title",          "--title-from-filename",
                             "--title-format",   "--subject",
                             "--subject-format", "--keywords",
                             "--add-keywords",   "--remove-keywords",
                             "--comments",       "--comments-format",
                             "--author",         "--unset",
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
  // The version given is written into the page header, beside the program name.
  const QString page = ManPage(QStringLiteral("1.2.3"));
  EXPECT_TRUE(page.startsWith(".TH VELLUMARK-CLI 1"));
  EXPECT_TRUE(page.contains("vellumark-cli 1.2.3"));
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH COMMANDS", ".SH FIELDS", ".SH EXIT STATUS"})
    EXPECT_TRUE(page.contains(QLatin1String(section))) << section;
  // Options are written bold with each '-' escaped, so roff keeps them as hyphens.
  EXPECT_TRUE(page.contains("\\fB\\-\\-add\\-keywords TEXT\\fR"));
  // No line may start with a control character roff would take as a request.
  for (const QString& line : page.split('\n')) {
    // In roff, a line starting with '.' or an apostrophe is a control line; requiring an
    // upper-case second character lets only macros such as .TH and .SH through, so no text line is
    // run as a request.
    if (line.startsWith('.') || line.startsWith('\'')) {
      EXPECT_TRUE(line.at(1).isUpper()) << line.toStdString();
    }
  }
}

}  // namespace
}  // namespace vm::cli
