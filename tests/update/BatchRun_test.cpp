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
#include "shell/Yield.h"
#include "support/QtPrinters.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/BatchRunDoubles.h"
#include "update/FakeBridge.h"
#include "engine/OutputPath.h"

namespace vm {
namespace {

const QString kTag = QStringLiteral("in Tessary2021/08/31.Form2.PushButton1_Click ");

using test::Choices;
using test::Display;
using test::ListOfFiles;

class BatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(out.isValid());
    choices.folder = QDir::toNativeSeparators(out.path()) + QDir::separator();
  }

  void Run() { RunBatch(busy, files, choices, display, nullptr); }

  // Adds a source with its current properties.
  QString Source(const QString& path, const test::Properties& properties = {}) {
    files.paths << path;
    bridge.office.files[FileUrl(path)] = properties;
    return path;
  }
  QString Saved(const QString& name) { return FileUrl(out.path() + QLatin1Char('/') + name); }

  QStringList Messages() {
    QStringList texts;
    for (const auto& message : ui->messages) texts << message.text;
    return texts;
  }
  std::vector<int> ErrorLabels() { return test::ErrorLabels(*ui); }

  test::ScriptedUiScope ui;
  test::FakeBridgeScope bridge;
  QTemporaryDir out;
  ListOfFiles files;
  Choices choices;
  Display display;
  bool busy = false;
};

TEST_F(BatchRunTest, EmptyListSaysSoAndTouchesNothing) {
  SetAppTitle();
  for (int click = 0; click < 2; ++click) Run();
  ASSERT_EQ(ui->messages.size(), 2u);  // the second click works like the first
  for (const auto& message : ui->messages) {
    EXPECT_EQ(message.text, QStringLiteral("No files added."));
    EXPECT_EQ(message.caption, AppTitle());
    EXPECT_EQ(message.buttons, Buttons::Ok);
    EXPECT_EQ(message.icon, Icon::None);
  }
  EXPECT_FALSE(busy);
  EXPECT_TRUE(bridge.office.calls.isEmpty());
  EXPECT_EQ(bridge.office.serviceManagers, 0);
  EXPECT_TRUE(display.events.isEmpty());
}

TEST_F(BatchRunTest, MissingOutputFolderStopsBeforeAnyFileOpens) {
  Source(QStringLiteral("/data/Budget.ods"));
  const QString plainFile = out.path() + QStringLiteral("/file");
  test::WriteFile(plainFile, "x");
  for (const QString& folder : {out.path() + QStringLiteral("/gone/"), plainFile, QString()}) {
    ui->messages.clear();
    choices.folder = folder;
    Run();
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Folder does not exist. Please select another folder.")})
        << qPrintable(folder);
    EXPECT_FALSE(busy);
  }
  EXPECT_EQ(bridge.office.serviceManagers, 0);
}

TEST_F(BatchRunTest, ClickWhileBusyIsIgnored) {
  Source(QStringLiteral("/data/Budget.ods"));
  busy = true;
  Run();
  EXPECT_TRUE(busy);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(bridge.office.serviceManagers, 0);
}

TEST_F(BatchRunTest, SecondClickDuringTheRunIsIgnored) {
  Source(QStringLiteral("/data/a.ods"));
  Source(QStringLiteral("/data/b.ods"));
  int clicks = 0;
  test::YieldHookScope hook([&] {
    if (clicks++ < 3) Run();
    EXPECT_TRUE(busy);
  });
  Run();
  EXPECT_GT(clicks, 3);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
  EXPECT_EQ(bridge.office.saved.size(), 2u);
  EXPECT_FALSE(busy);
}

TEST_F(BatchRunTest, EveryFileIsOpenedChangedSavedAndClosedInTurn) {
  Source(QStringLiteral("/data/Budget.ods"));
  Source(QStringLiteral("/data/Plan.2021.ots"));
  Run();

  EXPECT_EQ(display.events,
            (QStringList{"value 50", "text Processing: Budget.ods", "hourglass on", "value 100",
                         "text Processing: Plan.2021.ots", "hourglass on", "hourglass off",
                         "value 0", "text Progress Bar"}));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Done.")});
  EXPECT_FALSE(busy);

  const QStringList oneFile = {
      "createDesktop",
      "load " + FileUrl(QStringLiteral("/data/Budget.ods")) + " _blank 0 0",
      "createDispatchHelper",
      "getCurrentController",
      "getFrame",
      "getDocumentInfo",
      "getPropertyValue Title",
      "getPropertyValue Subject",
      "getPropertyValue KeyWords",
      "getPropertyValue Description",
      "dispatch .uno:SetDocumentProperties '' 0",
      "dispatch .uno:SaveAs '' 0",
      "close true"};
  ASSERT_EQ(bridge.office.calls.size(), 2 * oneFile.size());
  EXPECT_EQ(bridge.office.calls.mid(0, oneFile.size()), oneFile);
  EXPECT_EQ(bridge.office.openDocuments, 0);
  // A service manager for the file and one for each of the 12 records.
  EXPECT_EQ(bridge.office.serviceManagers, 2 * 13);

  ASSERT_EQ(bridge.office.propertyDispatches.size(), 2u);
  const bridge::PropertyValues& properties = bridge.office.propertyDispatches[0];
  ASSERT_EQ(properties.size(), 18u);
  const std::vector<std::pair<QString, bridge::Any>> expected = {
      {"Properties.UseUserData", true},        {"Properties.DeleteUserData", false},
      {"Properties.Title", QString()},         {"Properties.Subject", QString()},
      {"Properties.KeyWords", QString()},      {"Properties.Description", QString()},
      {"Properties.AutoReload", false},        {"Properties.AutoReloadTime", std::int16_t{0}},
      {"Properties.AutoReloadURL", QString()}, {"Properties.AutoReloadFrame", QString()}};
  for (std::size_t slot = 0; slot < expected.size(); ++slot) {
    ASSERT_TRUE(properties[slot].has_value()) << slot;
    EXPECT_EQ(properties[slot]->Name, expected[slot].first);
    EXPECT_EQ(properties[slot]->Value, expected[slot].second) << slot;
  }
  for (std::size_t slot = 10; slot < 18; ++slot) EXPECT_FALSE(properties[slot].has_value()) << slot;

  ASSERT_EQ(bridge.office.saveDispatches.size(), 2u);
  const bridge::PropertyValues& save = bridge.office.saveDispatches[1];
  ASSERT_EQ(save.size(), 2u);
  EXPECT_EQ(save[0]->Name, QStringLiteral("URL"));
  EXPECT_EQ(save[0]->Value, bridge::Any(Saved(QStringLiteral("Plan.2021.ods"))));
  EXPECT_EQ(save[1]->Name, QStringLiteral("FilterName"));
  EXPECT_EQ(save[1]->Value, bridge::Any(QStringLiteral("calc8")));
}

struct ChoiceCase {
  const char* name;
  bool useFileName;
  std::set<Property> changeTo;
  std::map<Property, QString> texts;
  test::Properties expected;
};

TEST_F(BatchRunTest, EachChoiceGivesItsValue) {
  const test::Properties current = {{"Title", "Old title"},
                                    {"Subject", "Old subject"},
                                    {"KeyWords", "old, words"},
                                    {"Description", ""}};
  const std::map<Property, QString> typed = {{Property::Title, "New title"},
                                             {Property::Subject, " New subject "},
                                             {Property::Keywords, "a, b"},
                                             {Property::Comments, "Line 1\nLine 2"}};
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
  for (const ChoiceCase& c : cases) {
    bridge.office.saved.clear();
    files.paths.clear();
    Source(QStringLiteral("/data/Budget.ots"), current);
    choices.useFileName = c.useFileName;
    choices.changeTo = c.changeTo;
    choices.texts = c.texts;
    Run();
    EXPECT_EQ(bridge.office.saved[Saved(QStringLiteral("Budget.ods"))], c.expected) << c.name;
  }
  EXPECT_EQ(ErrorLabels(), std::vector<int>{});
}

TEST_F(BatchRunTest, ChoicesAreReadAgainForEveryFile) {
  Source(QStringLiteral("/data/one.ods"));
  Source(QStringLiteral("/data/two.ods"));
  choices.changeTo = {Property::Subject};
  choices.texts[Property::Subject] = QStringLiteral("first");
  test::YieldHookScope hook([&] {
    if (bridge.office.saved.size() == 1)
      choices.texts[Property::Subject] = QStringLiteral("second");
  });
  Run();
  EXPECT_EQ(bridge.office.saved[Saved(QStringLiteral("one.ods"))]["Subject"],
            QStringLiteral("first"));
  EXPECT_EQ(bridge.office.saved[Saved(QStringLiteral("two.ods"))]["Subject"],
            QStringLiteral("second"));
}

TEST_F(BatchRunTest, FileThatCannotBeOpenedReportsEachStepThatFailsAndTheRunGoesOn) {
  const QString broken = Source(QStringLiteral("/data/broken.ods"));
  Source(QStringLiteral("/data/fine.ods"));
  bridge.office.unopenable.insert(FileUrl(broken));
  Run();
  EXPECT_EQ(ErrorLabels(),
            (std::vector<int>{146, 150, 152, 154, 180, 190, 200, 210, 220, 226, 234}));
  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages[0].text.section(QStringLiteral("\r\n"), 0, 0),
            QStringLiteral("Cannot open ") + FileUrl(broken));
  EXPECT_TRUE(ui->messages[0].text.contains(kTag + QStringLiteral("at line 146\r\r")));
  EXPECT_TRUE(ui->messages[1].text.startsWith(test::fake::kNotSet + QStringLiteral("\r\n")));
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  // The broken file's steps never touch the next file's output.
  EXPECT_EQ(bridge.office.saved.size(), 1u);
  EXPECT_EQ(bridge.office.saved.count(Saved(QStringLiteral("fine.ods"))), 1u);
}

TEST_F(BatchRunTest, OfficeOutOfReachFailsEveryOfficeStepButTheRunEnds) {
  Source(QStringLiteral("/data/one.ods"));
  bridge.office.reachable = false;
  Run();
  const std::vector<int> labels = ErrorLabels();
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(std::vector<int>(labels.begin(), labels.begin() + 4),
            (std::vector<int>{142, 144, 146, 148}));
  EXPECT_EQ(ui->messages[0].text.section(QStringLiteral("\r\n"), 0, 0),
            QStringLiteral("ActiveX component can't create object"));
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  EXPECT_FALSE(busy);
  EXPECT_EQ(display.events.mid(display.events.size() - 3),
            (QStringList{"hourglass off", "value 0", "text Progress Bar"}));
}

TEST_F(BatchRunTest, PositionPastTheShrunkenListFailsAtItsFirstStep) {
  Source(QStringLiteral("/data/one.ods"));
  Source(QStringLiteral("/data/two.ods"));
  test::YieldHookScope hook([&] {
    if (files.paths.size() == 2) files.paths.removeLast();
  });
  Run();
  const std::vector<int> labels = ErrorLabels();
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), 114);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Invalid key\r\n")));
  EXPECT_EQ(bridge.office.saved.size(), 1u);  // the pass without a path saves nothing
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
}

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
  EXPECT_FALSE(bridge.office.calls.join('\n').contains(QStringLiteral(".ots")));
  EXPECT_EQ(bridge.office.saved.size(), 2u);
  EXPECT_EQ(bridge.office.saved[Saved(QStringLiteral("Budget.ods"))]["Title"],
            QStringLiteral("spreadsheet"));
  EXPECT_FALSE(busy);
}

TEST_F(BatchRunTest, AFailedSaveLeavesItsOutputToTheNextFileOfThatName) {
  const QString broken = Source(QStringLiteral("/data/a/Budget.ods"));
  Source(QStringLiteral("/data/b/Budget.ods"), {{"Title", "second"}});
  bridge.office.unopenable.insert(FileUrl(broken));
  Run();
  const std::vector<int> labels = ErrorLabels();
  EXPECT_EQ(std::count(labels.begin(), labels.end(), 141), 0);
  EXPECT_EQ(bridge.office.saved[Saved(QStringLiteral("Budget.ods"))]["Title"],
            QStringLiteral("second"));
}

// Saves that fail on their way to the disk are told after the last file, each
// in its own box at step 246, before "Done.".
TEST_F(BatchRunTest, LateSaveFailuresAreToldBeforeDone) {
  Source(QStringLiteral("/data/one.ods"));
  Source(QStringLiteral("/data/two.ods"));
  bridge.office.lateFailures = {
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
  EXPECT_EQ(bridge.office.finishes, 1);
}

// A failure of the output folder itself would meet every file after it: one
// box says so with how many files were not done (those whose saves were
// still on their way among them), the run opens nothing more, and a stopped
// run is not "Done.".
TEST_F(BatchRunTest, AFailureOfTheOutputFolderStopsTheRunWithOneBox) {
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
    bridge.office = {};
    ui->messages.clear();
    for (int i = 0; i < 5; ++i) Source(QStringLiteral("/data/%1.ods").arg(i));
    bridge.office.folderFailsFromSave = c.folderFailsFromSave;
    bridge.office.lateFailures = c.late;
    Run();
    EXPECT_EQ(ErrorLabels(), std::vector<int>{226});
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(c.says)) << qPrintable(ui->messages[0].text);
    EXPECT_EQ(bridge.office.calls.filter(QRegularExpression(QStringLiteral("^load "))).size(),
              c.opened);
    EXPECT_EQ(bridge.office.openDocuments, 0);
    EXPECT_FALSE(busy);
  }
}

// Saves that the folder refused late, with no file refused before: still one
// box, and the run had ended anyway.
TEST_F(BatchRunTest, LateFailuresOfTheOutputFolderAreToldOnce) {
  for (int i = 0; i < 3; ++i) Source(QStringLiteral("/data/%1.ods").arg(i));
  for (int i = 0; i < 2; ++i)
    bridge.office.lateFailures.push_back({QStringLiteral("/out/%1.ods").arg(i),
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
  const QString why = QStringLiteral("The undo journal cannot be written (x: No space).");
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "as the group is made durable" : "at the third save");
    files.paths.clear();
    bridge.office = {};
    ui->messages.clear();
    for (int i = 0; i < 5; ++i) Source(QStringLiteral("/data/%1.ods").arg(i));
    if (late)
      for (int i = 0; i < 5; ++i)
        bridge.office.lateFailures.push_back({QStringLiteral("/out/%1.ods").arg(i), why, {}, true});
    else
      bridge.office.journalFailsFromSave = 2;
    Run();
    ASSERT_EQ(ui->messages.size(), late ? 2u : 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(
        why + QStringLiteral(" The run was stopped: %1 files were not done.").arg(late ? 5 : 3)))
        << qPrintable(ui->messages[0].text);
  }
}

TEST_F(BatchRunTest, TheBridgeSetsThePauseAfterSaving) {
  Source(QStringLiteral("/data/one.ods"));
  bridge.office.pause = 2;
  double now = 1000;
  int reads = 0;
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
  EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace vm
