/*
 * Tests RunBatch, the batch update that walks a file list, sets each file's document properties
 * through a recording engine, saves it as a spreadsheet in the output folder and reports through
 * scripted message boxes and a progress display. The fixture owns the list, the choices, the
 * display and the busy flag that RunBatch reads and sets, so a test can inspect them after the
 * run. Yield and clock hooks run inside the run, which lets a test click again, edit the list or
 * choices, or move time while files are being processed. Error boxes are checked by the step label
 * that follows "at line " in their text. The last two tests drive Pause directly against a
 * scripted clock.
 */
#include "update/BatchRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>

#include "shell/AppTitle.h"
#include "shell/Clock.h"
#include "shell/Failure.h"
#include "shell/Texts.h"
#include "shell/Yield.h"
#include "support/QtPrinters.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/BatchRunDoubles.h"
#include "update/RecordingEngine.h"
#include "engine/OutputPath.h"

namespace vm {
namespace {

// The text that error boxes carry just before "at line " and the step label; the unopenable-file
// test expects it verbatim in the first box.
const QString kTag = QStringLiteral("in Tessary2021/08/31.Form2.PushButton1_Click ");

using test::Choices;
using test::Display;
using test::ListOfFiles;

class BatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(out.isValid());
    // The folder is given in native form with a trailing separator, as a user would pick it;
    // Saved() builds the expected outputs from out.path() with '/' instead.
    choices.folder = QDir::toNativeSeparators(out.path()) + QDir::separator();
  }

  // busy is the flag the run checks and sets: tests read it afterwards and from inside hooks to
  // see whether a run is still going on.
  void Run() { RunBatch(busy, files, choices, display, nullptr); }

  // Adds a source with its current properties.
  QString Source(const QString& path, const test::Properties& properties = {}) {
    // A source must be in both places: the list the run walks by position and the engine's table
    // of properties keyed by path, which the engine hands back when the file opens.
    files.paths << path;
    engine.files.files[path] = properties;
    return path;
  }
  QString Saved(const QString& name) { return out.path() + QLatin1Char('/') + name; }

  // Only the texts, in the order shown; caption, buttons and icon are checked where they matter.
  QStringList Messages() {
    QStringList texts;
    for (const auto& message : ui->messages) texts << message.text;
    return texts;
  }
  // Only boxes captioned "Application Error" count, so the final "Done." or "No files added."
  // never adds a label.
  std::vector<int> ErrorLabels() { return test::ErrorLabels(*ui); }

  test::ScriptedUiScope ui;
  test::RecordingEngineScope engine;
  QTemporaryDir out;
  ListOfFiles files;
  Choices choices;
  Display display;
  bool busy = false;
};

TEST_F(BatchRunTest, EmptyListSaysSoAndTouchesNothing) {
  SetAppTitle();
  // A second click on the empty list must repeat the first exactly, showing the empty case leaves
  // no busy flag or other state behind.
  for (int click = 0; click < 2; ++click) Run();
  ASSERT_EQ(ui->messages.size(), 2u);  // the second click works like the first
  for (const auto& message : ui->messages) {
    EXPECT_EQ(message.text, QStringLiteral("No files added."));
    EXPECT_EQ(message.caption, AppTitle());
    EXPECT_EQ(message.buttons, Buttons::Ok);
    EXPECT_EQ(message.icon, Icon::None);
  }
  EXPECT_FALSE(busy);
  // Neither the engine nor the progress display is touched when there is nothing to do.
  EXPECT_TRUE(engine.files.calls.isEmpty());
  EXPECT_TRUE(display.events.isEmpty());
}

TEST_F(BatchRunTest, MissingOutputFolderStopsBeforeAnyFileOpens) {
  Source(QStringLiteral("/data/Budget.ods"));
  const QString plainFile = out.path() + QStringLiteral("/file");
  test::WriteFile(plainFile, "x");
  // A folder that is missing, a path that names a plain file, and an empty path all give the same
  // single box and leave busy false.
  for (const QString& folder : {out.path() + QStringLiteral("/gone/"), plainFile, QString()}) {
    ui->messages.clear();
    choices.folder = folder;
    Run();
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Folder does not exist. Please select another folder.")})
        << qPrintable(folder);
    EXPECT_FALSE(busy);
  }
}

TEST_F(BatchRunTest, ClickWhileBusyIsIgnored) {
  Source(QStringLiteral("/data/Budget.ods"));
  // Already busy: the run returns at once, shows nothing and does not clear the flag it did not
  // set.
  busy = true;
  Run();
  EXPECT_TRUE(busy);
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(BatchRunTest, SecondClickDuringTheRunIsIgnored) {
  Source(QStringLiteral("/data/a.ods"));
  Source(QStringLiteral("/data/b.ods"));
  int clicks = 0;
  // The hook fires on every yield; the first three yields start a new run from inside the current
  // one, and each must be ignored while busy stays true.
  test::YieldHookScope hook([&] {
    if (clicks++ < 3) Run();
    EXPECT_TRUE(busy);
  });
  Run();
  // More than three hook calls proves the nested clicks really happened during the run, yet only
  // one "Done." and two saves result.
  EXPECT_GT(clicks, 3);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
  EXPECT_EQ(engine.files.saved.size(), 2u);
  EXPECT_FALSE(busy);
}

TEST_F(BatchRunTest, EveryFileIsOpenedChangedSavedAndClosedInTurn) {
  Source(QStringLiteral("/data/Budget.ods"));
  Source(QStringLiteral("/data/Plan.2021.ots"));
  Run();

  // Progress is position over count: file 1 of 2 shows 50, file 2 of 2 shows 100; the hourglass
  // goes on per file and off once, then the bar resets to 0 and its idle text.
  EXPECT_EQ(display.events,
            (QStringList{"value 50", "text Processing: Budget.ods", "hourglass on", "value 100",
                         "text Processing: Plan.2021.ots", "hourglass on", "hourglass off",
                         "value 0", "text Progress Bar"}));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
  EXPECT_FALSE(busy);

  // Each file is opened, saved under its own name in the output folder and closed; the second
  // file's calls follow the same three steps, hence twice the size.
  const QStringList oneFile = {"open /data/Budget.ods", "save /data/Budget.ods -> " + Saved("Budget.ods"),
                               "close /data/Budget.ods"};
  ASSERT_EQ(engine.files.calls.size(), 2 * oneFile.size());
  EXPECT_EQ(engine.files.calls.mid(0, oneFile.size()), oneFile);
  EXPECT_EQ(engine.files.openDocuments, 0);
  // Nothing to change, so nothing applied; both saved as spreadsheets.
  EXPECT_TRUE(engine.files.applied.empty());
  // Only the last suffix changes: Plan.2021.ots is saved as Plan.2021.ods, keeping the inner dot.
  EXPECT_EQ(engine.files.saved.count(Saved(QStringLiteral("Plan.2021.ods"))), 1u);
}

// One row of the choice table: the checkboxes and texts to set, and the properties expected in the
// saved output.
struct ChoiceCase {
  const char* name;
  bool useFileName;
  std::set<Property> changeTo;
  std::map<Property, QString> texts;
  test::Properties expected;
};

TEST_F(BatchRunTest, EachChoiceGivesItsValue) {
  // Keys are the engine's property names, so Keywords appears as "KeyWords" and Comments as
  // "Description".
  const test::Properties current = {{"Title", "Old title"},
                                    {"Subject", "Old subject"},
                                    {"KeyWords", "old, words"},
                                    {"Description", ""}};
  // The subject has surrounding spaces and the comments a line break, to show texts reach the
  // document untrimmed and unchanged.
  const std::map<Property, QString> typed = {{Property::Title, "New title"},
                                             {Property::Subject, " New subject "},
                                             {Property::Keywords, "a, b"},
                                             {Property::Comments, "Line 1\nLine 2"}};
  // File-name-as-title uses the source name with its .ots suffix, not the output name, and
  // overrides a ticked Title; empty texts with every box ticked clear all four properties.
  const ChoiceCase cases[] = {
      {"nothing changes", false, {}, typed, current},
      {"file name as title",
       true,
       {},
       typed,
       {{"Title", "Budget.ots"},
        {"Subject", "Old subject"},
        {"KeyWords", "old, words"},
        {"Description", ""}}},
      {"file name wins over Change to",
       true,
       {Property::Title},
       typed,
       {{"Title", "Budget.ots"},
        {"Subject", "Old subject"},
        {"KeyWords", "old, words"},
        {"Description", ""}}},
      {"everything typed, untrimmed",
       false,
       {Property::Title, Property::Subject, Property::Keywords, Property::Comments},
       typed,
       {{"Title", "New title"},
        {"Subject", " New subject "},
        {"KeyWords", "a, b"},
        {"Description", "Line 1\nLine 2"}}},
      {"empty boxes clear",
       false,
       {Property::Title, Property::Subject, Property::Keywords, Property::Comments},
       {},
       {{"Title", ""}, {"Subject", ""}, {"KeyWords", ""}, {"Description", ""}}},
  };
  // Saved outputs and the list are reset per case; Source replaces the engine's entry for the
  // path, so each case starts from the same current properties.
  for (const ChoiceCase& c : cases) {
    engine.files.saved.clear();
    files.paths.clear();
    Source(QStringLiteral("/data/Budget.ots"), current);
    choices.useFileName = c.useFileName;
    choices.changeTo = c.changeTo;
    choices.texts = c.texts;
    Run();
    EXPECT_EQ(engine.files.saved[Saved(QStringLiteral("Budget.ods"))], c.expected) << c.name;
  }
  // None of the cases shows an error box.
  EXPECT_EQ(ErrorLabels(), std::vector<int>{});
}

TEST_F(BatchRunTest, ChoicesAreReadAgainForEveryFile) {
  Source(QStringLiteral("/data/one.ods"));
  Source(QStringLiteral("/data/two.ods"));
  choices.changeTo = {Property::Subject};
  choices.texts[Property::Subject] = QStringLiteral("first");
  // After the first save the hook swaps the subject text, so the second file gets "second" only if
  // the run reads the choices again for each file.
  test::YieldHookScope hook([&] {
    if (engine.files.saved.size() == 1)
      choices.texts[Property::Subject] = QStringLiteral("second");
  });
  Run();
  EXPECT_EQ(engine.files.saved[Saved(QStringLiteral("one.ods"))]["Subject"],
            QStringLiteral("first"));
  EXPECT_EQ(engine.files.saved[Saved(QStringLiteral("two.ods"))]["Subject"],
            QStringLiteral("second"));
}

// The broken file fails at its open and then at every later step that needs the document, each in
// its own box; the run still saves fine.ods and ends with "Done.".
TEST_F(BatchRunTest, FileThatCannotBeOpenedReportsEachStepThatFailsAndTheRunGoesOn) {
  const QString broken = Source(QStringLiteral("/data/broken.ods"));
  Source(QStringLiteral("/data/fine.ods"));
  engine.files.unopenable.insert(broken);
  Run();
  EXPECT_EQ(ErrorLabels(),
            (std::vector<int>{146, 150, 152, 154, 180, 190, 200, 210, 220, 226, 234}));
  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages[0].text.section(QStringLiteral("\r\n"), 0, 0),
            QStringLiteral("Cannot open ") + broken);
  // The label is followed by two carriage returns in the box text.
  EXPECT_TRUE(ui->messages[0].text.contains(kTag + QStringLiteral("at line 146\r\r")));
  // Steps after the failed open report the object-not-set text first on their line.
  EXPECT_TRUE(ui->messages[1].text.startsWith(Text::kObjectNotSet + QStringLiteral("\r\n")));
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  // The broken file's steps never touch the next file's output.
  EXPECT_EQ(engine.files.saved.size(), 1u);
  EXPECT_EQ(engine.files.saved.count(Saved(QStringLiteral("fine.ods"))), 1u);
}

TEST_F(BatchRunTest, AFileTheEngineCannotOpenFailsEachStepOnItButTheRunEnds) {
  Source(QStringLiteral("/data/one.ods"));
  engine.files.unopenable.insert(QStringLiteral("/data/one.ods"));
  // Compared with the test above, the step labelled 180 no longer fails, leaving ten labels.
  choices.useFileName = true;  // a title from the name needs no document; keeping one does
  Run();
  const std::vector<int> labels = ErrorLabels();
  EXPECT_EQ(labels, (std::vector<int>{146, 150, 152, 154, 190, 200, 210, 220, 226, 234}));
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  EXPECT_FALSE(busy);
  // Even when every file failed, the run clears the hourglass and resets the bar as its last three
  // display events.
  EXPECT_EQ(display.events.mid(display.events.size() - 3),
            (QStringList{"hourglass off", "value 0", "text Progress Bar"}));
}

TEST_F(BatchRunTest, PositionPastTheShrunkenListFailsAtItsFirstStep) {
  Source(QStringLiteral("/data/one.ods"));
  Source(QStringLiteral("/data/two.ods"));
  // On the first yield the list drops its second path, so asking for position 2 makes ListOfFiles
  // throw "Invalid key", shown as the first error box at label 114.
  test::YieldHookScope hook([&] {
    if (files.paths.size() == 2) files.paths.removeLast();
  });
  Run();
  const std::vector<int> labels = ErrorLabels();
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), 114);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Invalid key\r\n")));
  EXPECT_EQ(engine.files.saved.size(), 1u);  // the pass without a path saves nothing
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
}

// Budget.ots maps to Budget.ods, a source not yet read, and other/Plan.ots maps to Plan.ods,
// already written this run: both are skipped with a box labelled 141, while Budget.ods and
// Plan.ods are saved over themselves.
TEST_F(BatchRunTest, AFileThatWouldReplaceASourceOrAResultIsSkippedAndTheRunGoesOn) {
  QTemporaryDir other;
  const QString here = out.path() + QLatin1Char('/');
  for (const char* name : {"Budget.ots", "Budget.ods", "Plan.ods"})
    test::WriteFile(here + QString::fromUtf8(name), "x");
  test::WriteFile(other.filePath(QStringLiteral("Plan.ots")), "x");
  Source(here + QStringLiteral("Budget.ots"), {{"Title", "template"}});
  Source(here + QStringLiteral("Budget.ods"), {{"Title", "spreadsheet"}});
  Source(here + QStringLiteral("Plan.ods"));
  Source(other.filePath(QStringLiteral("Plan.ots")));
  Run();

  EXPECT_EQ(ErrorLabels(), (std::vector<int>{141, 141}));
  const QStringList messages = Messages();
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0].section(QStringLiteral("\r\n"), 0, 0),
            here + "Budget.ots would replace " + here +
                "Budget.ods, which this run has still to read; skipped.");
  EXPECT_EQ(messages[1].section(QStringLiteral("\r\n"), 0, 0),
            other.filePath(QStringLiteral("Plan.ots")) + " would replace " + here +
                "Plan.ods, which this run already updated; skipped.");
  EXPECT_EQ(messages[2], QStringLiteral("Done."));
  // The skipped files were never opened; the others were saved over themselves.
  EXPECT_FALSE(engine.files.calls.join('\n').contains(QStringLiteral(".ots")));
  EXPECT_EQ(engine.files.saved.size(), 2u);
  // The title "spreadsheet" shows the skipped template did not overwrite Budget.ods.
  EXPECT_EQ(engine.files.saved[Saved(QStringLiteral("Budget.ods"))]["Title"],
            QStringLiteral("spreadsheet"));
  EXPECT_FALSE(busy);
}

// The first Budget.ods fails, so its output does not count as written: the second Budget.ods is
// not skipped and its title lands in the output.
TEST_F(BatchRunTest, AFailedSaveLeavesItsOutputToTheNextFileOfThatName) {
  const QString broken = Source(QStringLiteral("/data/a/Budget.ods"));
  Source(QStringLiteral("/data/b/Budget.ods"), {{"Title", "second"}});
  engine.files.unopenable.insert(broken);
  Run();
  const std::vector<int> labels = ErrorLabels();
  EXPECT_EQ(std::count(labels.begin(), labels.end(), 141), 0);
  EXPECT_EQ(engine.files.saved[Saved(QStringLiteral("Budget.ods"))]["Title"],
            QStringLiteral("second"));
}

// Saves that fail on their way to the disk are told after the last file, each
// in its own box at step 246, before "Done.".
TEST_F(BatchRunTest, LateSaveFailuresAreToldBeforeDone) {
  Source(QStringLiteral("/data/one.ods"));
  Source(QStringLiteral("/data/two.ods"));
  // Failures the engine reports only when the run finishes its pending saves, keyed by output
  // path; each becomes a box labelled 246.
  engine.files.lateFailures = {
      {QStringLiteral("/out/one.ods"),
       QStringLiteral(
           "The new file could not be renamed to \"/out/one.ods\": No such file or directory.")},
      {QStringLiteral("/out/two.ods"),
       QStringLiteral(
           "The new file \"/out/two.ods\" could not be flushed to disk: Input/output error.")}};
  Run();
  EXPECT_EQ(ErrorLabels(), (std::vector<int>{246, 246}));
  ASSERT_EQ(ui->messages.size(), 3u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(
      QStringLiteral("The new file could not be renamed to \"/out/one.ods\"")));
  EXPECT_TRUE(ui->messages[1].text.contains(QStringLiteral("/out/two.ods")));
  EXPECT_EQ(ui->messages[2].text, QStringLiteral("Done."));
  // The run finishes the engine's saves once, after the last file.
  EXPECT_EQ(engine.files.finishes, 1);
}

// A failure of the output folder itself would meet every file after it: one
// box says so with how many files were not done (those whose saves were
// still on their way among them), the run opens nothing more, and a stopped
// run is not "Done.".
TEST_F(BatchRunTest, AFailureOfTheOutputFolderStopsTheRunWithOneBox) {
  // folderFailsFromSave is the zero-based save that first meets the failing folder; of five files,
  // a failure at index 2 leaves files 2, 3 and 4 undone (3), a late failure of file 1 adds one
  // more (4), and a failure at index 4 leaves 1.
  const struct {
    const char* what;
    int folderFailsFromSave;
    std::vector<engine::LateFailure> late;
    int opened;
    QString says;
  } cases[] = {
      {"at the third save", 2, {}, 3,
       QStringLiteral("The folder \"/out\" does not exist. The run was stopped: 3 files were "
                      "not done.")},
      {"at the third save, the second still on its way", 2,
       {{QStringLiteral("/out/1.ods"), QStringLiteral("The folder \"/out\" does not exist."),
         "/out"}},
       3,
       QStringLiteral("The folder \"/out\" does not exist. The run was stopped: 4 files were "
                      "not done.")},
      {"at the last save", 4, {}, 5,
       QStringLiteral("The folder \"/out\" does not exist. The run was stopped: 1 file was not "
                      "done.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.paths.clear();
    // The engine's whole record is reset so opens, saves and failures from the previous case do
    // not carry over.
    engine.files = {};
    ui->messages.clear();
    for (int i = 0; i < 5; ++i) Source(QStringLiteral("/data/%1.ods").arg(i));
    engine.files.folderFailsFromSave = c.folderFailsFromSave;
    engine.files.lateFailures = c.late;
    Run();
    EXPECT_EQ(ErrorLabels(), std::vector<int>{226});
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(c.says)) << qPrintable(ui->messages[0].text);
    // Opens are counted to show nothing is opened after the failing file: three files when the
    // third save fails, all five when only the last does.
    EXPECT_EQ(engine.files.calls.filter(QRegularExpression(QStringLiteral("^open "))).size(),
              c.opened);
    EXPECT_EQ(engine.files.openDocuments, 0);
    EXPECT_FALSE(busy);
  }
}

// Saves that the folder refused late, with no file refused before: still one
// box, and the run had ended anyway.
TEST_F(BatchRunTest, LateFailuresOfTheOutputFolderAreToldOnce) {
  for (int i = 0; i < 3; ++i) Source(QStringLiteral("/data/%1.ods").arg(i));
  // Two outputs fail late with the folder "/out" named; the run has already ended, so the box
  // counts those 2 files and "Done." still follows.
  for (int i = 0; i < 2; ++i)
    engine.files.lateFailures.push_back({QStringLiteral("/out/%1.ods").arg(i),
                                          QStringLiteral("The folder \"/out\" does not exist."),
                                          "/out"});
  Run();
  EXPECT_EQ(ErrorLabels(), std::vector<int>{246});
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral(
      "The folder \"/out\" does not exist. The run was stopped: 2 files were not done.")));
  EXPECT_EQ(ui->messages[1].text, QStringLiteral("Done."));
}

// An undo journal that fails mid-run fails every save after it, whether at
// once or as a group of saves is made durable: one box says so.
TEST_F(BatchRunTest, AJournalThatFailsMidRunStopsTheRunWithOneBox) {
  // The journal fails either from the third save onward (3 of 5 undone, one box, no "Done.") or
  // late for all five saves (5 undone, then "Done.").
  const QString why = QStringLiteral("The undo journal cannot be written (x: No space).");
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "as the group is made durable" : "at the third save");
    files.paths.clear();
    engine.files = {};
    ui->messages.clear();
    for (int i = 0; i < 5; ++i) Source(QStringLiteral("/data/%1.ods").arg(i));
    if (late)
      for (int i = 0; i < 5; ++i)
        engine.files.lateFailures.push_back({QStringLiteral("/out/%1.ods").arg(i), why, {}, true});
    else
      engine.files.journalFailsFromSave = 2;
    Run();
    ASSERT_EQ(ui->messages.size(), late ? 2u : 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(
        why + QStringLiteral(" The run was stopped: %1 files were not done.").arg(late ? 5 : 3)))
        << qPrintable(ui->messages[0].text);
  }
}

TEST_F(BatchRunTest, TheDocumentSetsThePauseAfterSaving) {
  Source(QStringLiteral("/data/one.ods"));
  // The opened document asks for a two-second pause after saving.
  engine.files.pause = 2;
  double now = 1000;
  int reads = 0;
  // Each clock read is counted; time only advances when the run yields, a quarter second at a
  // time.
  test::ClockScope clock([&] {
    ++reads;
    return now;
  });
  // The clock only moves while the run waits for events.
  test::YieldHookScope hook([&] { now += 0.25; });
  Run();
  EXPECT_GE(reads, 9);  // start, then eight quarter-second waits until two seconds have passed
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
}

// Time wraps at 86400 seconds; starting half a second before the wrap, the readings run 86399.8,
// 0.1, 0.4, 0.7, and both starts must give the same six reads, so elapsed time is counted across
// the wrap.
TEST(PauseTest, WaitsTheWholeTimeAcrossMidnightWithoutReturningEarly) {
  for (const double start : {1000.0, 86399.5}) {
    double now = start;
    std::vector<double> seen;
    test::ClockScope clock([&] {
      seen.push_back(now);
      return now;
    });
    test::YieldHookScope hook([&] {
      now += 0.3;
      if (now >= 86400) now -= 86400;
    });
    Pause(1);
    // 0.3, 0.6, 0.9 are not yet a second; 1.2 is.
    EXPECT_EQ(seen.size(), 6u) << start;
  }
}

TEST(PauseTest, ZeroSecondsReturnsAtOnce) {
  int reads = 0;
  test::ClockScope clock([&] {
    ++reads;
    return 5.0;
  });
  Pause(0);
  // One read for the start and one check that already finds zero seconds elapsed; no yield
  // happens.
  EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace vm
