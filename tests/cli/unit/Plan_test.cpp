// Deciding the changes of one file, and where the results of a run go.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CliTestFiles.h"
#include "cli/Edits.h"
#include "cli/Results.h"
#include "cli/FilesFrom.h"
#include "table/ImportTable.h"
#include "table/InputLimits.h"
#include "cli/Progress.h"
#include "cli/SavedChoices.h"
#include "cli/Targets.h"
#include "shell/Failure.h"
#include "shell/Settings.h"

namespace vm::cli {
namespace {

using namespace table;


using namespace plan;

const engine::Properties kCurrent{"Old title", "Sub", "a, b", "Note"};
const QString kCurrentAuthor = "Ann";

QString Describe(const std::vector<PropertyChange>& changes) {
  QStringList parts;
  for (const PropertyChange& c : changes) parts << PropertyKey(c.property) + "=" + c.after;
  return parts.join('|');
}

TEST(ChangesFor, EachRuleInATable) {
  const auto with = [](auto set) {
    Edits e;
    set(e);
    return e;
  };
  const std::pair<Edits, const char*> cases[] = {
      {with([](Edits& e) { e.title.text = "New"; }), "title=New"},
      {with([](Edits& e) { e.title.text = "Old title"; }), ""},   // same value: no change
      {with([](Edits& e) { e.subject.text = ""; }), "subject="},  // empty clears
      {with([](Edits& e) { e.title.fromFileName = true; }), "title=Q1.ots"},
      {with([](Edits& e) { e.title.format = "{folder}: {stem} ({title})"; }),
       "title=2021: Q1 (Old title)"},
      {with([](Edits& e) { e.comments.format = "{comments}\n{name}"; }), "comments=Note\nQ1.ots"},
      {with([](Edits& e) { e.keywords.text = "a,b"; }), ""},  // the same list
      {with([](Edits& e) { e.keywords.text = "b, a"; }), "keywords=b, a"},
      {with([](Edits& e) {
         e.addKeywords = "c";
         e.removeKeywords = "a";
       }),
       "keywords=b, c"},
      {with([](Edits& e) { e.addKeywords = "a"; }), ""},
      {with([](Edits& e) {
         e.subject.text = "S";
         e.comments.text = "C";
       }),
       "subject=S|comments=C"},
      {with([](Edits& e) { e.author.text = "Bea"; }), "author=Bea"},
      {with([](Edits& e) { e.author.text = "Ann"; }), ""},  // the author it has
      {with([](Edits& e) { e.author.text = ""; }), "author="},
      {with([](Edits& e) {
         e.author.text = "Bea";
         e.title.text = "T";
       }),
       "title=T|author=Bea"},
  };
  for (const auto& [edits, expected] : cases)
    EXPECT_EQ(Describe(ChangesFor(edits, "/data/2021/Q1.ots", {kCurrent, kCurrentAuthor})),
              QString::fromUtf8(expected));
}

TEST(ToEngineChanges, OnlyTheChangedPropertiesHaveAValue) {
  const engine::Changes changes = ToEngineChanges(
      {{engine::Property::Subject, "x", ""}, {engine::Property::Author, "Ann", "Bea"}});
  EXPECT_FALSE(changes.title || changes.keywords || changes.comments);
  EXPECT_EQ(changes.subject, QString(""));
  EXPECT_EQ(changes.author, QString("Bea"));
}

TEST(Targets, OutputNamesFollowTheWindowsRule) {
  const auto targets = PlanTargets(
      {"/d/Budget.ots", "/d/a.b/c.ods", "/d/Sales.2021.final.ots", "/d/noext"}, "/out/", false);
  QStringList outputs;
  for (const Target& t : targets) outputs << t.output;
  EXPECT_EQ(outputs, (QStringList{"/out/Budget.ods", "/out/c.ods", "/out/Sales.2021.final.ods",
                                  "/out/noext.ods"}));
}

// Documents the built-in engine changes in their own kind keep their
// extension, whatever its case; spreadsheets and what the office converts
// become .ods.
TEST(Targets, OtherKindsKeepTheirExtension) {
  const auto targets = PlanTargets({"/d/notes.odt", "/d/Deck.OTP", "/d/flat.fods", "/d/a.docx",
                                    "/d/b.xlsm", "/d/c.potx", "/d/old.xls", "/d/list.csv"},
                                   "/out", false);
  QStringList outputs;
  for (const Target& t : targets) outputs << t.output;
  EXPECT_EQ(outputs,
            (QStringList{"/out/notes.odt", "/out/Deck.OTP", "/out/flat.fods", "/out/a.docx",
                         "/out/b.xlsm", "/out/c.potx", "/out/old.ods", "/out/list.ods"}));
}

// Folders given to -o keep their tree, led by each folder's own name, so two
// folders' files of one name stay apart; --include picks more extensions.
TEST(Targets, FolderTreesKeepTheirShapeUnderTheOutputFolder) {
  QTemporaryDir dir;
  const QString d = dir.path();
  for (const char* name : {"A/x.ods", "A/sub/y.ods", "A/t.OTS", "B/x.ods", "B/n.odt",
                           "B/sub/r.DOCX", "B/sub/s.docx", "B/readme.txt", "B/odt", "B/~$n.docx"})
    test::WriteFile(d + "/" + name, "x");
  const Gathered odsOnly = GatherTree({d + "/A", d + "/B/", d + "/B"}, {});
  EXPECT_EQ(odsOnly.files, (QStringList{d + "/A/x.ods", d + "/A/sub/y.ods", d + "/B/x.ods"}));
  // What the scan passed over of the kinds the engine reads, each file once
  // though B was named twice; no text file, name without extension or lock file.
  EXPECT_EQ(odsOnly.otherKinds, (QMap<QString, int>{{"docx", 2}, {"odt", 1}, {"ots", 1}}));
  QStringList outputs;
  for (const Target& t : PlanTargets(odsOnly.files, "/out", false, odsOnly.subFolders))
    outputs << t.output;
  EXPECT_EQ(outputs, (QStringList{"/out/A/x.ods", "/out/A/sub/y.ods", "/out/B/x.ods"}));
  EXPECT_TRUE(FindClashes(PlanTargets(odsOnly.files, d + "/out", false, odsOnly.subFolders), false)
                  .isEmpty());

  const Gathered more = GatherTree({d + "/A", d + "/B", d + "/B/n.odt"}, {"ods", "ots", "odt"});
  EXPECT_EQ(more.files.size(), 5);
  EXPECT_EQ(more.otherKinds, (QMap<QString, int>{{"docx", 2}}));
  EXPECT_TRUE(more.files.contains(d + "/A/t.OTS"));
  EXPECT_EQ(more.subFolders.value(d + "/B/n.odt"), "B");  // found by the scan first
}

// Each list as find writes it, read with and without --null: names come out
// whole or the list is refused; none turns into another name.
TEST(FilesFrom, ListsAreReadWholeOrRefused) {
  const struct {
    const char* label;
    QByteArray bytes;
    bool nulls;
    QStringList names;  // when the list is read
    QStringList undecodable;
  } cases[] = {
      {"lines", "a\nb c\n\n./d\n", false, {"a", "b c", "./d"}, {}},
      {"NULs with --null", QByteArray("a b\0c\nd\0\0", 9), true, {"a b", "c\nd"}, {}},
      {"nothing", "", false, {}, {}},
      {"a name that is not UTF-8",
       "good.odt\nbad\xff.odt\n",
       false,
       {"good.odt"},
       {"bad\\xff.odt"}},
      {"a name that is not UTF-8, with --null",
       QByteArray("bad\xfe.ods\0", 9),
       true,
       {},
       {"bad\\xfe.ods"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const FileList list = SplitFileList(c.bytes, c.nulls);
    EXPECT_EQ(list.names, c.names);
    EXPECT_EQ(list.undecodable, c.undecodable);
  }
  // NULs without --null: the names of find -print0 would run together.
  const std::pair<QByteArray, const char*> joined[] = {
      {QByteArray("in/a.odt\0in/b.pptx\0", 20), "line 1 of list holds a NUL byte"},
      {QByteArray("x.ods\nin/a.odt\0in/b.pptx\n", 26), "line 2 of list holds a NUL byte"}};
  for (const auto& [bytes, said] : joined) {
    try {
      SplitFileList(bytes, false, "list");
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_TRUE(QString(e.what()).contains(said) && QString(e.what()).contains("add --null"))
          << e.what();
    }
  }
  EXPECT_THROW(ReadFileList("/nonexistent/list", false), UsageError);
}

// No entry is longer than a path may be: one more byte is refused, in
// either separation, wherever the entry stands.
TEST(FilesFrom, AnEntryLongerThanAPathIsRefused) {
  const QByteArray longest(limits::kListEntryBytes, 'n');
  for (const bool nulls : {false, true}) {
    const char end = nulls ? '\0' : '\n';
    SCOPED_TRACE(nulls);
    EXPECT_EQ(SplitFileList(longest + end + "b", nulls).names, (QStringList{longest, "b"}));
    for (const QByteArray& list : {longest + 'n', "a" + QByteArray(1, end) + longest + "n" + end}) {
      try {
        SplitFileList(list, nulls, "list");
        ADD_FAILURE() << "accepted";
      } catch (const UsageError& e) {
        EXPECT_TRUE(QString(e.what()).contains(
            QStringLiteral("of list is longer than %1 bytes").arg(limits::kListEntryBytes)))
            << e.what();
      }
    }
  }
}

TEST(Targets, ClashesAreFoundBeforeAnythingIsWritten) {
  QTemporaryDir dir;
  const QString d = dir.path();
  for (const char* name : {"x/Budget.ods", "y/Budget.ods", "x/Plan.ods", "x/Plan.ots", "z/One.ods"})
    test::WriteFile(d + "/" + name, "pk");
  QDir().mkpath(d + "/out");
  // Two sources with one output name, and an output over a source of the run.
  QStringList clashes = FindClashes(
      PlanTargets({d + "/x/Budget.ods", d + "/y/Budget.ods", d + "/z/One.ods"}, d + "/out", false),
      false);
  ASSERT_EQ(clashes.size(), 1);
  EXPECT_TRUE(clashes[0].contains("would both be saved as"));
  clashes =
      FindClashes(PlanTargets({d + "/x/Plan.ots", d + "/x/Plan.ods"}, d + "/x", false), false);
  EXPECT_EQ(clashes.size(), 2);  // Plan.ots would overwrite the source Plan.ods, and both share it
  // The output folder reached through a link is the same folder.
  QFile::link(d + "/x", d + "/linked");
  clashes = FindClashes(PlanTargets({d + "/x/Budget.ods"}, d + "/linked", false), false);
  EXPECT_EQ(clashes.size(), 1);
  EXPECT_TRUE(FindClashes(PlanTargets({d + "/x/Budget.ods", d + "/y/Budget.ods"}, {}, true), true)
                  .isEmpty());
}

TEST(Targets, InPlaceReplacesTheFileALinkPointsAt) {
  QTemporaryDir dir;
  test::WriteFile(dir.path() + "/real.ods", "pk");
  QFile::link(dir.path() + "/real.ods", dir.path() + "/link.ods");
  const auto targets = PlanTargets({dir.path() + "/link.ods"}, {}, true);
  EXPECT_EQ(targets[0].output, QDir(dir.path()).canonicalPath() + "/real.ods");
}

TEST(Targets, GatherFilesScansFoldersLikeTheWindowAndDropsRepeats) {
  QTemporaryDir dir;
  const QString d = dir.path();
  for (const char* name :
       {"b.ods", "A.ods", "t.ots", "~lock.ods", ".hidden.ods", "sub/c.ods", "note.txt"})
    test::WriteFile(d + "/" + name, "pk");
  const QStringList files = GatherFiles({d + "/", d + "/b.ods", d + "/t.ots", d + "/missing.ods"});
  EXPECT_EQ(files, (QStringList{d + "/A.ods", d + "/b.ods", d + "/sub/c.ods", d + "/t.ots",
                                d + "/missing.ods"}));
}

TEST(Targets, OutputFolderProblems) {
  QTemporaryDir dir;
  test::WriteFile(dir.path() + "/file", "x");
  EXPECT_TRUE(OutputFolderProblem(dir.path()).isEmpty());
  EXPECT_TRUE(OutputFolderProblem(dir.path() + "/none").contains("does not exist"));
  EXPECT_TRUE(OutputFolderProblem(dir.path() + "/file").contains("not a folder"));
}

TEST(ImportTable, ColumnsPresentBecomeTexts) {
  const auto table = ParseImportTable({{"path", "Title", "keywords", "Author"},
                                       {"/a.ods", "T", "", "Ann"},
                                       {""},
                                       {"/b.ods", "", "k", ""}});
  EXPECT_EQ(table.paths, (QStringList{"/a.ods", "/b.ods"}));
  const Edits a = table.edits["/a.ods"];
  EXPECT_EQ(a.title.text, QString("T"));
  EXPECT_EQ(a.keywords.text, QString(""));  // an empty cell clears
  EXPECT_EQ(a.author.text, QString("Ann"));
  EXPECT_EQ(table.edits["/b.ods"].author.text, QString(""));
  EXPECT_FALSE(a.subject.Changes() || a.comments.Changes());
}

// Custom properties go out as "custom:NAME" columns, typed, and come back as
// they went, an empty name too; an empty cell removes one.
TEST(ImportTable, CustomColumnsComeBackAsTheyWent) {
  using engine::CustomType;
  using engine::CustomValue;
  const std::vector<engine::CustomProperties> custom{
      {{"Count", CustomValue{CustomType::Number, "3"}},
       {"Note", CustomValue{CustomType::Text, "10:30"}},
       {"", CustomValue{CustomType::Text, "no name"}}},
      {{"Note", CustomValue{CustomType::Text, "ends in :number"}},
       {"Empty", CustomValue{CustomType::Text, ""}},
       {"Due", CustomValue{CustomType::Date, "2024-05-01"}},
       // Stored as no reader of the type would write it: still no edit.
       {"Flag", CustomValue{CustomType::Boolean, "True"}},
       {"Size", CustomValue{CustomType::Number, " 7 "}}}};
  const std::vector<CsvRow> rows = ExportTable(
      {{"/a.ods", {"A", "", "", ""}}, {"/b.odt", {"B", "", "", ""}}}, custom, {"Ann", ""});
  EXPECT_EQ(rows[0], (CsvRow{"path", "title", "subject", "keywords", "comments", "author",
                             "custom:Count", "custom:Note", "custom:", "custom:Empty", "custom:Due",
                             "custom:Flag", "custom:Size"}));
  const ImportTable table = ParseImportTable(rows);
  // The author goes and comes back too.
  EXPECT_EQ(table.edits.value("/a.ods").author.text, std::optional<QString>("Ann"));
  for (size_t i = 0; i < custom.size(); ++i) {
    const Edits edits = table.edits.value(table.paths[qsizetype(i)]);
    EXPECT_TRUE(CustomChangesFor(edits, custom[i]).empty()) << i;
  }
  // A file without the property: its cell is empty, which removes nothing there.
  EXPECT_EQ(table.edits.value("/a.ods").customCells.at("Due"), QString());
}

// What a table's custom cell sets, given what the file holds.
TEST(ImportTable, ACustomCellIsJudgedAgainstTheStoredValue) {
  using engine::CustomType;
  using engine::CustomValue;
  using Value = std::optional<CustomValue>;
  const struct {
    const char* cell;
    Value before, after;
  } cases[] = {
      // Typed over as a spreadsheet program shows it: the type stays.
      {"11", CustomValue{CustomType::Number, "10"}, CustomValue{CustomType::Number, "11"}},
      {"no", CustomValue{CustomType::Boolean, "true"}, CustomValue{CustomType::Boolean, "false"}},
      {"2024-06-01", CustomValue{CustomType::Date, "2024-05-01"},
       CustomValue{CustomType::Date, "2024-06-01"}},
      // A text that is no value of the type becomes a text.
      {"eleven", CustomValue{CustomType::Number, "10"}, CustomValue{CustomType::Text, "eleven"}},
      // A type named in the cell wins.
      {"11:text", CustomValue{CustomType::Number, "10"}, CustomValue{CustomType::Text, "11"}},
      {"5:number", std::nullopt, CustomValue{CustomType::Number, "5"}},
      {"5", std::nullopt, CustomValue{CustomType::Text, "5"}},
      // The stored value as export wrote it, and as a spreadsheet program
      // gives it back, stays as stored.
      {"x:number", CustomValue{CustomType::Number, "x"}, CustomValue{CustomType::Number, "x"}},
      {"a\nb", CustomValue{CustomType::Text, "a\r\n\tb"},
       CustomValue{CustomType::Text, "a\r\n\tb"}},
      {"", CustomValue{CustomType::Text, "gone"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(TableCustomValue("N", c.cell, c.before), c.after);
  }
  // No value of the type it names, and not what the file holds: that file fails.
  EXPECT_THROW(TableCustomValue("N", "x:number", std::nullopt), Failure);
  EXPECT_THROW(TableCustomValue("N", "x:number", CustomValue{CustomType::Number, "3"}), Failure);
}

// Texts a spreadsheet program gave back without tabs or carriage returns are
// no edit; an edited one is, and the cell's text is what goes in.
TEST(ImportTable, TextsAsASpreadsheetProgramChangesThemAreNoEdit) {
  const engine::Properties stored{"Title", "", "a, b", "col1\tcol2\r\nline2\r\n"};
  const struct {
    const char* label;
    QString comments;
    bool edited;
  } cases[] = {{"as stored", stored.comments, false},
               {"tabs and CRs dropped", "col1col2\nline2\n", false},
               {"CR LF as LF", "col1\tcol2\nline2\n", false},
               {"a word changed", "col1col2\nline 2\n", true},
               {"a line end removed", "col1col2line2\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ImportTable table = ParseImportTable(
        {{"path", "title", "keywords", "comments"}, {"/a.ods", "Title", "a,b", c.comments}});
    const auto changes = ChangesFor(table.edits.value("/a.ods"), "/a.ods", {stored, {}});
    ASSERT_EQ(changes.size(), c.edited ? 1u : 0u);
    if (c.edited) {
      EXPECT_EQ(changes[0].after, c.comments);
    }
  }
  // --comments from the command line means what it says.
  Edits typed;
  typed.comments.text = "col1col2\nline2\n";
  EXPECT_EQ(ChangesFor(typed, "/a.ods", {stored, {}}).size(), 1u);
}

TEST(ImportTable, RefusesTablesThatCannotBeAppliedWhole) {
  const std::pair<std::vector<CsvRow>, const char*> cases[] = {
      {{}, "header row"},
      {{{"file", "title"}}, "header row"},
      {{{"path", "creator"}}, "unknown column"},
      {{{"path", "author", "Author"}}, "twice"},
      {{{"path", "title", "TITLE"}}, "twice"},
      {{{"path", "title"}, {"/a.ods"}}, "row 2 has 1 fields"},
      {{{"path", "title"}, {"/a.ods", "x"}, {"/a.ods", "y"}}, "row 3 names"},
      {{{"path", "title"}, {"", "x"}}, "no path"},
      {{{"path", "custom:A", "custom:A"}}, "twice"},
      // Texts that would make a property part the reader refuses back.
      {{{"path", "comments"}, {"/a.ods", QString(limits::kPropertyBytes + 1, u'x')}},
       "row 2 holds more text than a document's properties may take"},
      {{{"path", "comments", "custom:N"},
        {"/a.ods", QString(limits::kPropertyBytes / 10, u'&'),
         QString(limits::kPropertyBytes / 10, u'"')}},
       "row 2 holds more text"}};
  for (const auto& [rows, message] : cases) {
    try {
      ParseImportTable(rows);
      ADD_FAILURE() << message;
    } catch (const TableError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(SavedChoices, TheWindowsChoicesFillWhatTheCommandLineLeftAlone) {
  QFile::remove(SettingsFilePath());
  Options fresh;
  ApplySavedChoices(fresh);  // a new user: every group "Do not change"
  EXPECT_FALSE(fresh.title.Changes() || fresh.subject.Changes() || fresh.keywords.Changes() ||
               fresh.comments.Changes());
  for (const auto& [key, value] : {std::pair{"Option1", "True"},
                                   {"Option2", "False"},
                                   {"Option4", "True"},
                                   {"Option5", "False"},
                                   {"Text2", "Saved subject"},
                                   {"Option15", "1"},
                                   {"Text7", "k1, k2"},
                                   {"Option17", "True"},
                                   {"Text8", "Saved note"}})
    WriteSetting(key, value);
  Options options;
  options.comments.text = "Typed";
  ApplySavedChoices(options);
  EXPECT_TRUE(options.title.fromFileName);
  EXPECT_EQ(options.subject.text, QString("Saved subject"));
  EXPECT_EQ(options.keywords.text, QString("k1, k2"));
  EXPECT_EQ(options.comments.text, QString("Typed"));
  WriteSetting("Option3", "True");
  WriteSetting("Text1", "");
  Options titled;
  ApplySavedChoices(titled);
  EXPECT_EQ(titled.title.text, QString(""));  // "Change to:" wins, with the empty text
  EXPECT_FALSE(titled.title.fromFileName);
  WriteSetting("Option5", "True");  // read after Option4: "Do not change" shows
  Options subject;
  ApplySavedChoices(subject);
  EXPECT_FALSE(subject.subject.Changes());
  QFile::remove(SettingsFilePath());
}

TEST(ProgressText, CountsRateAndTimeLeft) {
  EXPECT_EQ(ProgressText(0, 120, 0), "  0/120 files");
  EXPECT_EQ(ProgressText(30, 120, 10), "  30/120 files  3.0 files/s  0:30 left");
  EXPECT_EQ(ProgressText(1, 10001, 1), "  1/10001 files  1.0 files/s  2:46:40 left");
  EXPECT_EQ(ProgressText(5, 5, 2), "  5/5 files  2.5 files/s  0:00 left");
}

}  // namespace
}  // namespace vm::cli
