// The batch run against the real office: corpus files and files made here,
// each kind of choice, and what goes wrong on the way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "OdfFiles.h"
#include "TestOffice.h"
#include "engine/OutputPath.h"
#include "shell/Failure.h"
#include "shell/Yield.h"
#include "support/QtPrinters.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"

namespace vm {
namespace {

using test::Choices;
using test::Display;
using test::ListOfFiles;

// The metadata every file made here carries; the tests compare outputs with its subject, keywords,
// first creator and creation date.
const test::OdfMeta& kMade = test::kMadeMeta;

// Time stamps come back in the office's own precision.
QString Seconds(const QString& stamp) { return stamp.left(19); }

// Each test gets a fresh work folder, an output folder inside it, a scripted UI that records its
// message boxes and a display that records progress events; Run hands that same state to RunBatch,
// so a test that runs twice clears ui->messages in between.
class BatchRunOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work.isValid());
    // The folder name holds a space and a '#', so every save in these tests goes to a path with
    // those characters.
    output = work.path() + QStringLiteral("/out put #1");
    ASSERT_TRUE(QDir().mkpath(output));
    // Kept with its trailing separator, as every test here sets choices.folder.
    choices.folder = output + QLatin1Char('/');
    test::TestOffice();
  }

  void Run() { RunBatch(busy, files, choices, display, nullptr); }
  // Parent folders are made first, so a relative path such as "middle/two.ods" or a folder with
  // non-ASCII letters works.
  QString Made(const QString& relative, const test::OdfMeta& meta, bool asTemplate = false) {
    const QString path = work.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::MakeSpreadsheet(path, meta, asTemplate);
    return path;
  }
  QString Output(const QString& name) const { return output + QLatin1Char('/') + name; }
  // The labels of the error boxes the scripted UI recorded; an empty vector means the run showed
  // no error.
  std::vector<int> ErrorLabels() { return test::ErrorLabels(*ui); }

  test::ScriptedUiScope ui;
  QTemporaryDir work;
  QString output;
  ListOfFiles files;
  Choices choices;
  Display display;
  bool busy = false;
};

// The title comes from each file's name, and Subject and Keywords get fixed texts; every other
// property must come through as the source had it.
TEST_F(BatchRunOfficeTest, TwentyRealFilesComeOutWithTheChosenProperties) {
  const QString corpus = test::CorpusDir();
  if (corpus.isEmpty()) GTEST_SKIP() << "no corpus folder: skipping the real files";
  const char* const chosen[] = {"real/excel2013-author-snowman.ods",
                                "real/excel2016-any-sheets.ods",
                                "real/gnumeric1109-oocalctest.ods",
                                "real/lo262-oocalctest-meta.ods",
                                "real/lo36-cellformat-desc.ods",
                                "real/lo40-pootle-de-title.ods",
                                "real/lo50-property-test.ods",
                                "real/lo643-macro.ods",
                                "real/ooo23-oocalctest-meta.ods",
                                "real/ooo24-oodoc-template.ods",
                                "real/so8-34619.ods",
                                "real/symphony30-large-1.2mb.ods",
                                "real/aoo401-12day.ods",
                                "real/odd-names/Arbeitszeit Überstunden.ods",
                                "real/odd-names/Björn’s Übersicht (2006).ods",
                                "real/odd-names/Diagram & table.ods",
                                "real/odd-names/中文表格.ods",
                                "real/odd-names/évaluation encodage.ods",
                                "templates/odftoolkit-aoo4115.ots",
                                "templates/lpod-ooo31.ots"};
  for (const char* name : chosen)
    files.paths << corpus + QLatin1Char('/') + QString::fromUtf8(name);
  choices.useFileName = true;
  choices.changeTo = {Property::Subject, Property::Keywords};
  // The keywords are split at commas, trimmed and rid of empty items: " alpha, beta ,, gamma "
  // becomes alpha, beta and gamma, which the office reads back joined as "alpha, beta, gamma".
  choices.texts = {{Property::Subject, QString::fromUtf8("Quarterly figures – Q1 ✓")},
                   {Property::Keywords, QStringLiteral(" alpha, beta ,, gamma ")}};
  Run();

  EXPECT_EQ(ErrorLabels(), std::vector<int>{});
  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
  EXPECT_FALSE(busy);
  // The bar moves before each file is worked on: with twenty files the first shows 5 and the last
  // 100.
  EXPECT_EQ(
      display.events.mid(0, 3),
      (QStringList{"value 5", "text Processing: excel2013-author-snowman.ods", "hourglass on"}));
  // The run ends by turning the hourglass off and setting the bar back to 0 with its "Progress
  // Bar" label.
  EXPECT_EQ(display.events.mid(display.events.size() - 6),
            (QStringList{"value 100", "text Processing: lpod-ooo31.ots", "hourglass on",
                         "hourglass off", "value 0", "text Progress Bar"}));

  for (const QString& source : files.paths) {
    const QString fileName = QFileInfo(source).fileName();
    // The same path the run chose; a template such as lpod-ooo31.ots comes out with an .ods name.
    const QString target = OutputPathFor(source, choices.folder, QLatin1Char('/'));
    const auto before = test::ReadOdf(source);
    const auto after = test::ReadOdf(target);
    ASSERT_TRUE(before && before->meta) << qPrintable(source);
    ASSERT_TRUE(after && after->meta) << qPrintable(target);
    EXPECT_EQ(after->mimetype, test::kSpreadsheetType) << qPrintable(target);
    EXPECT_EQ(after->meta->title, fileName);
    EXPECT_EQ(after->meta->subject, QString::fromUtf8("Quarterly figures – Q1 ✓"));
    EXPECT_EQ(after->meta->keywords, (QStringList{"alpha", "beta", "gamma"}));
    EXPECT_EQ(after->meta->description, before->meta->description) << qPrintable(fileName);
    EXPECT_EQ(after->meta->initialCreator, before->meta->initialCreator) << qPrintable(fileName);
    // Creation dates are compared to the second only, through Seconds, which keeps the first 19
    // characters.
    EXPECT_EQ(Seconds(after->meta->creationDate), Seconds(before->meta->creationDate))
        << qPrintable(fileName);

    // And the office itself reads the new values back.
    std::unique_ptr<engine::Document> document = test::TestOffice().Open(target);
    EXPECT_EQ(document->Read().title, fileName);
    EXPECT_EQ(document->Read().keywords, QStringLiteral("alpha, beta, gamma"));
    // "Modified by" is the user's name, never emptied.
    EXPECT_FALSE(document->ReadHistory().modifiedBy.isEmpty()) << qPrintable(fileName);
    document->Close();
  }
  // A save through the office may leave no lock file in the output folder.
  EXPECT_TRUE(test::NoLockFiles(output));
}

// Title is chosen with no text, which empties it; Comments gets two lines of text; Subject and
// Keywords, not chosen, stay as kMade has them.
TEST_F(BatchRunOfficeTest, EmptyChangeToClearsAndDoNotChangeKeepsOnMadeFiles) {
  files.paths << Made(QString::fromUtf8("in #1 100% Ünïcødé/Bud get.ods"), kMade)
              << Made(QStringLiteral("templates/Plan.2024.ots"), kMade, /*asTemplate=*/true);
  choices.changeTo = {Property::Title, Property::Comments};
  choices.texts = {{Property::Comments, QString::fromUtf8("Zeile 1\nZeile 2 – ü")}};
  Run();
  EXPECT_EQ(ErrorLabels(), std::vector<int>{});
  for (const QString& name : {QStringLiteral("Bud get.ods"), QStringLiteral("Plan.2024.ods")}) {
    const auto saved = test::ReadOdf(Output(name));
    ASSERT_TRUE(saved && saved->meta) << qPrintable(name);
    EXPECT_EQ(saved->mimetype, test::kSpreadsheetType);
    EXPECT_EQ(saved->meta->title, QString());
    EXPECT_EQ(saved->meta->subject, kMade.subject);
    EXPECT_EQ(saved->meta->keywords, kMade.keywords);
    EXPECT_EQ(saved->meta->description, QString::fromUtf8("Zeile 1\nZeile 2 – ü"));
    EXPECT_EQ(saved->meta->initialCreator, kMade.initialCreator);
    EXPECT_EQ(Seconds(saved->meta->creationDate), kMade.creationDate);
  }
  EXPECT_TRUE(test::NoLockFiles(output));
  // The source folder, with its '#', '%' and non-ASCII name, must be free of lock files too.
  EXPECT_TRUE(test::NoLockFiles(work.path() + QString::fromUtf8("/in #1 100% Ünïcødé")));
}

TEST_F(BatchRunOfficeTest, AFileThatCannotBeOpenedIsReportedAndTheNextOneRuns) {
  const QString broken = work.path() + QStringLiteral("/broken.ods");
  // Eight bytes that are no package at all, so the office cannot open the file.
  test::WriteFile(broken, QByteArray("\x01\x02\x03\xff\xfe\x00\x00\x17", 8));
  files.paths << broken << Made(QStringLiteral("fine.ods"), kMade);
  choices.useFileName = true;
  Run();
  EXPECT_EQ(ErrorLabels(), (std::vector<int>{146, 150, 152, 154, 190, 200, 210, 220, 226, 234}));
  EXPECT_TRUE(ui->messages[0].text.startsWith(
      QStringLiteral("The office could not open the file as a spreadsheet")));
  // The failed file leaves no output, while the one after it is saved with its title.
  EXPECT_FALSE(QFileInfo::exists(Output(QStringLiteral("broken.ods"))));
  EXPECT_EQ(test::ReadOdf(Output(QStringLiteral("fine.ods")))->meta->title,
            QStringLiteral("fine.ods"));
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
}

TEST_F(BatchRunOfficeTest, AnOutputFolderThatVanished) {
  files.paths << Made(QStringLiteral("one.ods"), kMade) << Made(QStringLiteral("two.ods"), kMade);
  // Gone before the run: nothing is opened.
  choices.folder = work.path() + QStringLiteral("/gone/");
  // With the folder missing the run stops before any file: one message and no display event.
  Run();
  EXPECT_EQ(ui->messages.back().text,
            QStringLiteral("Folder does not exist. Please select another folder."));
  EXPECT_TRUE(display.events.isEmpty());

  // Removed during the run: it stays removed, and the run stops at the next
  // save with one box.
  ui->messages.clear();
  choices.folder = output + QLatin1Char('/');
  // Runs at each yield; once one.ods has been saved the whole output folder is removed, so the
  // next save finds no folder.
  test::YieldHookScope hook([&] {
    if (QFileInfo::exists(Output(QStringLiteral("one.ods")))) QDir(output).removeRecursively();
  });
  Run();
  EXPECT_EQ(ErrorLabels(), std::vector<int>{226});
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(
      QStringLiteral("The folder \"%1\" does not exist. The run was stopped: 1 file was not done.")
          .arg(output)))
      << qPrintable(ui->messages[0].text);
  // The run does not make the folder again.
  EXPECT_FALSE(QFileInfo::exists(output));
}

// Each run opens the folder the user chose anew: a folder moved away between
// two runs of one start keeps the first run's results, and the second run's
// go to the folder now at that path.
TEST_F(BatchRunOfficeTest, TwoRunsOfOneStartWithTheFolderMovedBetween) {
  files.paths << Made(QStringLiteral("one.ods"), kMade);
  choices.changeTo = {Property::Title};
  choices.texts = {{Property::Title, QStringLiteral("first")}};
  Run();
  ASSERT_EQ(test::ReadOdf(Output(QStringLiteral("one.ods")))->meta->title, QStringLiteral("first"));

  const QString moved = work.path() + QStringLiteral("/moved");
  // The first run's folder is moved aside and an empty one made at the same path, which the second
  // run must write to.
  ASSERT_TRUE(QDir().rename(output, moved));
  ASSERT_TRUE(QDir().mkpath(output));
  ui->messages.clear();
  choices.texts = {{Property::Title, QStringLiteral("second")}};
  Run();
  EXPECT_EQ(ErrorLabels(), std::vector<int>{});
  EXPECT_EQ(test::ReadOdf(Output(QStringLiteral("one.ods")))->meta->title,
            QStringLiteral("second"));
  EXPECT_EQ(test::ReadOdf(moved + QStringLiteral("/one.ods"))->meta->title,
            QStringLiteral("first"));
  // The moved folder holds only the first run's output, with no temporary or lock file beside it.
  EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden), QStringList{"one.ods"});
}

TEST_F(BatchRunOfficeTest, AnOfficeKilledMidRunFailsThatFileOnlyAndLeavesNoLocks) {
  // In a folder of its own, so the lock check at the end looks only at where the killed file was
  // open.
  const QString middle = Made(QStringLiteral("middle/two.ods"), kMade);
  files.paths << Made(QStringLiteral("one.ods"), kMade) << middle
              << Made(QStringLiteral("three.ods"), kMade);
  long long killed = 0;
  int yields = 0;
  // Yields 1-5 belong to the first file; the seventh comes right after the
  // second file has been opened.
  test::YieldHookScope hook([&] {
    if (++yields == 7) {
      // Kept before the kill, to show later that the process ended and that a different office
      // took over.
      killed = test::TestOffice().OfficeProcessId();
      test::KillOffice(test::TestOffice());
    }
  });
  Run();
  EXPECT_GT(killed, 0);
  EXPECT_TRUE(test::WaitUntilGone(killed));
  // Only the second file fails; the first was already saved and the third goes through a new
  // office.
  EXPECT_EQ(ErrorLabels(), (std::vector<int>{180, 190, 200, 210, 220, 226, 234}));
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("The office has ended")));
  EXPECT_TRUE(QFileInfo::exists(Output(QStringLiteral("one.ods"))));
  EXPECT_FALSE(QFileInfo::exists(Output(QStringLiteral("two.ods"))));
  EXPECT_TRUE(QFileInfo::exists(Output(QStringLiteral("three.ods"))));
  // A new office, not the killed one, served the rest of the run.
  EXPECT_NE(test::TestOffice().OfficeProcessId(), killed);
  EXPECT_TRUE(test::NoLockFiles(QFileInfo(middle).absolutePath()));
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("Done."));
}

}  // namespace
}  // namespace vm
