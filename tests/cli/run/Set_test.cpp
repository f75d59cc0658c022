// `set` on files the tests make: every option, the records, the summary, and
// what is (and is not) written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "CliTestFiles.h"

namespace vm::cli::test {
namespace {

// The properties the default fixture is expected to hold; each option case replaces one key and
// expects all the others unchanged.
const QJsonObject kFixture{
    {"title", "Quarterly sales"},
    {"subject", "Sales by region"},
    {"keywords", "sales, regions"},
    {"comments", "Units and revenue per region and quarter.\nMade for the tests."}};

// A shown property as one text: keywords come as a list.
QString Text(const QJsonValue& value) {
  // Any value that is neither a list nor a string, such as a missing key, gives an empty text.
  if (!value.isArray()) return value.toString();
  QStringList items;
  for (const QJsonValue& item : value.toArray()) items << item.toString();
  // ["a", "b", "c"] becomes "a, b, c", the form the cases write their expected keywords in.
  return items.join(", ");
}

// name becomes the test's name; options go before -o; property is the key changed and expected its
// shown text.
struct OptionCase {
  const char* name;
  QStringList options;
  const char* property;
  const char* expected;
};

class CliSetOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CliSetOption, ChangesThatPropertyOnlyAndLeavesTheSource) {
  QTemporaryDir dir;
  // The folder name, with its space, is what {folder} expands to in the format cases.
  const QString source = dir.filePath("Q1 2021/Report.ods");
  MakeSpreadsheet(source);
  QDir().mkpath(dir.filePath("out"));
  // Taken before the run and compared after, to prove that writing to -o leaves the source folder
  // untouched.
  const auto sourceBefore = Snapshot(dir.filePath("Q1 2021"));
  const CliResult result = RunCli(QStringList{"set", "--engine", "builtin"} + GetParam().options +
                                  QStringList{"-o", dir.filePath("out"), source});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(Snapshot(dir.filePath("Q1 2021")), sourceBefore);
  QJsonObject expected = kFixture;
  // insert replaces the fixture's value for that key, or adds it when the fixture has none, as for
  // author.
  expected.insert(GetParam().property, QString::fromUtf8(GetParam().expected));
  const QJsonObject shown = ShowOne(dir.filePath("out/Report.ods"));
  // Every expected key is checked, so a case that changed some other property as well fails on
  // that key.
  for (const QString& key : expected.keys())
    EXPECT_EQ(Text(shown[key]), expected[key].toString()) << key.toStdString();
}

// TitleFormat: {folder} gives "Q1 2021", {stem} "Report", and doubled braces give a literal
// "{draft}". SubjectFormat reads the old subject and title. "a,b , c" is trimmed to three items;
// adding "regions" again does not repeat it. The name field is used as the test name, so it must
// stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSetOption,
    ::testing::Values(
        OptionCase{"Title", {"--title", "Neu – ∑"}, "title", "Neu – ∑"},
        OptionCase{"EmptyTitleClears", {"--title", ""}, "title", ""},
        OptionCase{"TitleFromFilename", {"--title-from-filename"}, "title", "Report.ods"},
        OptionCase{"TitleFormat",
                   {"--title-format", "{folder}: {stem} {{draft}}"},
                   "title",
                   "Q1 2021: Report {draft}"},
        OptionCase{"Subject", {"--subject=Regions"}, "subject", "Regions"},
        OptionCase{"SubjectFormat",
                   {"--subject-format", "{subject} ({title})"},
                   "subject",
                   "Sales by region (Quarterly sales)"},
        OptionCase{"Keywords", {"--keywords", "a,b , c"}, "keywords", "a, b, c"},
        OptionCase{
            "AddKeywords", {"--add-keywords", "regions, 2021"}, "keywords", "sales, regions, 2021"},
        OptionCase{"RemoveKeywords", {"--remove-keywords", "sales"}, "keywords", "regions"},
        OptionCase{"AddAndRemove",
                   {"--add-keywords", "x", "--remove-keywords", "regions"},
                   "keywords",
                   "sales, x"},
        OptionCase{
            "Comments", {"--comments", "one\ntwo \"quoted\""}, "comments", "one\ntwo \"quoted\""},
        OptionCase{"CommentsFormat",
                   {"--comments-format", "{name} in {folder}"},
                   "comments",
                   "Report.ods in Q1 2021"},
        OptionCase{"Author", {"--author", "Bea Ø"}, "author", "Bea Ø"},
        OptionCase{"EmptyAuthorClears", {"--author="}, "author", ""},
        OptionCase{"OneJob", {"--jobs", "1", "--title", "J"}, "title", "J"},
        OptionCase{"Quiet", {"-q", "--subject", ""}, "subject", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliSet, RecordsAndSummaryTellEachFile) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("in/good.ods"));
  // A file that cannot be read as a document, so this file's save fails while good.ods still
  // changes.
  WriteFile(dir.filePath("in/broken.ods"), "PK\3\4 not really");
  QDir().mkpath(dir.filePath("out"));
  const CliResult result =
      RunCli({"set", "--engine", "builtin", "--json", "--title", "T", "-o", dir.filePath("out"),
              dir.filePath("in/good.ods"), dir.filePath("in/broken.ods")});
  // One failed file makes the exit code 1 even though the other file changed.
  EXPECT_EQ(result.exitCode, 1);
  const auto records = result.Records();
  ASSERT_EQ(records.size(), 2u) << result.out.toStdString();
  // Records follow argument order, and path is the argument as given.
  EXPECT_EQ(records[0]["path"].toString(), dir.filePath("in/good.ods"));
  EXPECT_EQ(records[0]["status"].toString(), "changed");
  EXPECT_EQ(records[0]["output"].toString(), dir.filePath("out/good.ods"));
  EXPECT_EQ(records[0]["changes"].toObject()["title"].toObject(),
            (QJsonObject{{"old", "Quarterly sales"}, {"new", "T"}}));
  EXPECT_FALSE(records[0]["signed"].toBool());
  EXPECT_EQ(records[1]["status"].toString(), "failed");
  EXPECT_FALSE(records[1]["error"].toString().isEmpty());
  // A failure line names the path, then a colon and the reason.
  EXPECT_TRUE(result.err.contains("failed: " + dir.filePath("in/broken.ods").toUtf8() + ": "));
  EXPECT_TRUE(result.err.contains("changed 1, 0 unchanged, 1 failed (2 files)"))
      << result.err.toStdString();
  // Not a terminal: no progress line.
  EXPECT_FALSE(result.err.contains('\r'));
  // Nothing of the failed file, and no temporary file, in the output folder.
  EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"good.ods"});
}

// The summary is the command's result and goes to stdout, counts last;
// failures go to stderr. Under --json stdout holds records only, and --quiet
// leaves it empty.
TEST(CliSet, SummaryOnStdoutFailuresOnStderr) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("in/good.ods"));
  WriteFile(dir.filePath("in/broken.ods"), "PK\3\4 not really");
  const QByteArray failed = "failed: " + dir.filePath("in/broken.ods").toUtf8() + ": ";
  const QByteArray counts = "changed 1, 0 unchanged, 1 failed (2 files)\n";
  // Where the counts line must end up for each way of running; under --quiet it ends neither
  // stream.
  const struct {
    const char* label;
    QStringList options;
    bool summaryOnStdout, summaryOnStderr;
  } cases[] = {
      {"plain", {}, true, false},
      {"json", {"--json"}, false, true},
      {"quiet", {"--quiet"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The title is the case's label, so each run gives good.ods a new title and "changed 1" holds
    // on every pass, even in place.
    const CliResult result =
        RunCli(QStringList{"set", "--engine", "builtin", "--title", c.label, "--in-place"} +
               c.options + QStringList{dir.filePath("in/good.ods"), dir.filePath("in/broken.ods")});
    // broken.ods fails in every case, so the exit code stays 1.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(failed)) << result.err.toStdString();
    EXPECT_FALSE(result.out.contains("failed: ")) << result.out.toStdString();
    EXPECT_EQ(result.out.endsWith(counts), c.summaryOnStdout) << result.out.toStdString();
    EXPECT_EQ(result.err.endsWith(counts), c.summaryOnStderr) << result.err.toStdString();
    if (c.options.contains("--json")) {
      EXPECT_EQ(result.Records().size(), 2u);
      for (const QJsonObject& record : result.Records()) EXPECT_TRUE(record.contains("path"));
    }
    if (c.options.contains("--quiet")) {
      EXPECT_TRUE(result.out.isEmpty());
    }
  }
}

TEST(CliSet, DryRunSaysWhatWouldChangeAndWritesNothing) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("in/a.ods"));
  MakeSpreadsheet(dir.filePath("in/sub/b.ods"));
  QDir().mkpath(dir.filePath("out"));
  const auto before = Snapshot(dir.path());
  for (const QStringList& where :
       {QStringList{"-o", dir.filePath("out")}, QStringList{"--in-place"}, QStringList{}}) {
    const CliResult result =
        RunCli(QStringList{"set", "--engine", "builtin", "--dry-run", "--title", "New",
                           "--add-keywords", "sales, x", "--author", "Bea"} +
               where + QStringList{dir.filePath("in")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("title: \"Quarterly sales\" → \"New\""))
        << result.out.toStdString();
    // "sales" is already a keyword, so only "x" is added.
    EXPECT_TRUE(result.out.contains("keywords: \"sales, regions\" → \"sales, regions, x\""));
    EXPECT_TRUE(result.out.contains("author: \"Vellumark tests\" → \"Bea\""));
    EXPECT_TRUE(result.out.endsWith("would change 2, 0 unchanged, 0 failed (2 files)\n"))
        << result.out.toStdString();
    // The whole temporary folder is compared after each of the three runs.
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(CliSet, InPlaceKeepsKindAndPermissionsAndLeavesUnchangedFilesAlone) {
  QTemporaryDir dir;
  const QString templ = dir.filePath("Plan.ots"), same = dir.filePath("same.ods");
  MakeSpreadsheet(templ, "sales.ots");
  MakeSpreadsheet(same);
  // A mode unlike the usual default, so a rewrite that lost it would show.
  ASSERT_EQ(::chmod(QFile::encodeName(templ).constData(), 0640), 0);
  CliResult result = RunCli({"set", "--engine", "builtin", "--in-place", "--comments", "C", templ});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  const QJsonObject shown = ShowOne(templ);
  EXPECT_TRUE(shown["template"].toBool());
  EXPECT_EQ(shown["comments"].toString(), "C");
  // Only comments was asked for; the title stays the fixture's.
  EXPECT_EQ(shown["title"].toString(), "Quarterly sales");
  // The raw file still carries the template kind, not a plain spreadsheet's.
  EXPECT_TRUE(ReadFile(templ).contains("opendocument.spreadsheet-template"));
  struct stat facts {};
  ASSERT_EQ(::stat(QFile::encodeName(templ).constData(), &facts), 0);
  // Only the permission bits are compared, not the file-type bits of st_mode.
  EXPECT_EQ(facts.st_mode & 07777, 0640u);
  // A file that already holds the values is not rewritten at all.
  const auto before = Snapshot(dir.path()).value(same);
  // The subject asked for equals the fixture's, so nothing changes.
  result = RunCli(
      {"set", "--engine", "builtin", "--in-place", "--json", "--subject", "Sales by region", same});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  ASSERT_EQ(result.Records().size(), 1u);
  EXPECT_EQ(result.Records()[0]["status"].toString(), "unchanged");
  EXPECT_EQ(Snapshot(dir.path()).value(same), before);
  // Still just the two files: no temporary or backup was left.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(CliSet, KeepMtimeKeepsTheTimeOnlyWhenAsked) {
  // Each pass gets a fresh folder, so the second starts from an untouched file.
  for (const bool keep : {false, true}) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.ods");
    MakeSpreadsheet(file);
    // The second entry is the modification time; its nonzero nanoseconds must survive exactly when
    // the time is kept.
    const timespec old[2] = {{1'000'000'000, 123'456'789}, {1'000'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), old, 0), 0);
    QStringList arguments{"set", "--engine", "builtin", "--in-place", "--title", "T", file};
    // Placed right after "set", before the other options.
    if (keep) arguments.insert(1, "--keep-mtime");
    ASSERT_EQ(RunCli(arguments).exitCode, 0);
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &facts), 0);
    EXPECT_EQ(ShowOne(file)["title"].toString(), "T");
    if (keep) {
      EXPECT_EQ(facts.st_mtim.tv_sec, old[1].tv_sec);
      EXPECT_EQ(facts.st_mtim.tv_nsec, old[1].tv_nsec);
    } else {
      // Without --keep-mtime the rewrite gives a modification time later than the old one.
      EXPECT_GT(facts.st_mtim.tv_sec, old[1].tv_sec);
    }
  }
}

TEST(CliSet, FromSettingsTakesTheWindowsSavedChoices) {
  QTemporaryDir dir, config;
  MakeSpreadsheet(dir.filePath("in/Budget.ods"));
  QDir().mkpath(dir.filePath("out"));
  // The saved choices are read from the folder XDG_CONFIG_HOME names for this run.
  WriteFile(config.filePath("Kelvarin/Kelvarin.ini"),
            "[Vellumark]\nOption1=True\nOption2=False\nOption4=1\nOption5=0\nText2=Saved subject\n"
            "Option17=True\nText8=Saved comments\n");
  // --comments is typed as well, and the shown comments prove it wins over the saved value.
  const CliResult result = RunCli({"set", "--engine", "builtin", "--from-settings", "--comments",
                                   "Typed", "-o", dir.filePath("out"), dir.filePath("in")},
                                  {}, {{"XDG_CONFIG_HOME", config.path()}});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  // A folder argument's tree is kept under the output folder.
  const QJsonObject shown = ShowOne(dir.filePath("out/in/Budget.ods"));
  EXPECT_EQ(shown["title"].toString(), "Budget.ods");
  EXPECT_EQ(shown["subject"].toString(), "Saved subject");
  EXPECT_EQ(shown["keywords"], (QJsonArray{"sales", "regions"}));  // "Do not change"
  EXPECT_EQ(shown["comments"].toString(), "Typed");
}

}  // namespace
}  // namespace vm::cli::test

namespace vm::cli::test {
namespace {

// The fixture with a document signature added, as a signing office stores it.
void MakeSignedSpreadsheet(const QString& path) {
  MakeSpreadsheet(path);
  ASSERT_TRUE(vm::test::AddDocumentSignature(path));
}

TEST(CliSigned, ASignedDocumentIsFlaggedOrSkipped) {
  QTemporaryDir dir;
  const QString signedFile = dir.filePath("in/signed.ods");
  MakeSignedSpreadsheet(signedFile);
  QDir().mkpath(dir.filePath("out"));
  // The fixture must be signed before set runs, or the checks below prove nothing.
  ASSERT_TRUE(ShowOne(signedFile)["signed"].toBool());
  CliResult result = RunCli({"set", "--engine", "builtin", "--json", "--title", "T", "-o",
                             dir.filePath("out"), signedFile});
  // Removing a signature is no failure: the exit code stays 0.
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  ASSERT_EQ(result.Records().size(), 1u);
  EXPECT_TRUE(result.Records()[0]["signed"].toBool());
  EXPECT_TRUE(result.Records()[0]["signatureRemoved"].toBool());
  EXPECT_TRUE(result.err.contains("signature removed: " + signedFile.toUtf8()))
      << result.err.toStdString();
  // The output no longer carries the signature.
  EXPECT_FALSE(ShowOne(dir.filePath("out/signed.ods"))["signed"].toBool());
  // Refused: skipped, nothing written, and no failure.
  QFile::remove(dir.filePath("out/signed.ods"));
  const auto before = Snapshot(dir.path());
  result = RunCli({"set", "--engine", "builtin", "--json", "--refuse-signed", "--title", "T", "-o",
                   dir.filePath("out"), signedFile});
  // A refused file is skipped, not failed, so the exit code is 0.
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  ASSERT_EQ(result.Records().size(), 1u);
  EXPECT_EQ(result.Records()[0]["status"].toString(), "skipped");
  EXPECT_TRUE(result.err.contains("skipped: " + signedFile.toUtf8() + ": signed"));
  // Nothing under the temporary folder changed, the source included.
  EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace vm::cli::test
