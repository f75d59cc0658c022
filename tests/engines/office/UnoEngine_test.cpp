/*
 * These tests run the office engine against a real office process. Most of them share the
 * program-wide engine from TestOffice. Those that kill, hang, shut down or hold a competing lock
 * build their own engine with a separate profile name, so the shared office is left alone. Each
 * test works in a fresh temporary folder: it builds input spreadsheets with MakeSpreadsheet and
 * drives Open, Apply, SaveAs and Close on the returned document. It then reads the saved package
 * back with ReadOdf and checks that no lock files remain. Failures are caught as text by FailureOf
 * and matched on their wording.
 */
#include "engines/office/UnoEngine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "OdfFiles.h"
#include "save/DurableSave.h"
#include "engine/Keywords.h"
#include "TestOffice.h"
#include "files/TestFiles.h"
#include "engines/IsInstalled.h"
#include "shell/Constants.h"
#include "shell/Failure.h"
#include "support/EngineScope.h"
#include "support/QtPrinters.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

const test::OdfMeta& kMade = test::kMadeMeta;

using test::FailureOf;

class UnoEngineTest : public ::testing::Test {
 protected:
  // Every path the test builds lies inside this folder, so a folder that could not be created
  // stops the test at once.
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString Path(const QString& name) { return folder.path() + QLatin1Char('/') + name; }

  QTemporaryDir folder;
};

// Start can be called again without effect: the second call keeps the same pid. The office leads
// its own process group (pgid equals pid), which KillOffice relies on. Its environment forces a
// UTF-8 locale and carries no URE_BOOTSTRAP variable.
TEST_F(UnoEngineTest, OneOfficeInItsOwnGroupWithAUtf8Locale) {
  engines::office::UnoEngine& engine = test::TestOffice();
  engine.Start();
  const long long pid = engine.OfficeProcessId();
  ASSERT_GT(pid, 0);
  engine.Start();
  EXPECT_EQ(engine.OfficeProcessId(), pid);  // started once
  EXPECT_EQ(::getpgid(static_cast<pid_t>(pid)), pid);
  QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
  ASSERT_TRUE(environment.open(QIODevice::ReadOnly));
  // /proc/<pid>/environ separates the variables with NUL bytes, not newlines.
  const QList<QByteArray> variables = environment.readAll().split('\0');
  EXPECT_TRUE(variables.contains("LC_ALL=C.UTF-8"));
  for (const QByteArray& variable : variables) EXPECT_FALSE(variable.startsWith("URE_BOOTSTRAP="));
}

TEST_F(UnoEngineTest, ReadsAndChangesPropertiesAndSavesUnderAnAwkwardName) {
  // Both folder and file names hold spaces, '#', '%', typographic quotes and non-ASCII letters,
  // which must survive the whole trip through the office.
  const QString source = Path(QString::fromUtf8("in #1 100% Ünïcødé/Bud get.ods"));
  QDir().mkpath(QFileInfo(source).absolutePath());
  test::MakeSpreadsheet(source, kMade);
  const QString target = Path(QString::fromUtf8("out ‘x’ #2/Résultat 50%.ods"));
  QDir().mkpath(QFileInfo(target).absolutePath());

  std::unique_ptr<engine::Document> document = test::TestOffice().Open(source);
  // Properties are compared in the order title, subject, keywords, comments. The made keyword list
  // comes back as one text joined with ", ".
  EXPECT_EQ(document->Read(),
            (engine::Properties{"Made title", "Made subject", "one, two words", "Made comments"}));
  EXPECT_EQ(document->ReadHistory().author, kMade.initialCreator);
  // Only the first 19 characters of the stored creation date are compared, so whatever follows
  // them may differ.
  EXPECT_TRUE(document->ReadHistory().created.startsWith(kMade.creationDate.left(19)));
  EXPECT_FALSE(document->IsTemplate());
  EXPECT_EQ(document->PauseAfterSaveSeconds(), 0);  // the tests' office waits for nothing

  engine::Changes changes;
  changes.title = QString::fromUtf8("Neuer Titel ✓");
  changes.subject = QString();
  changes.keywords = QString::fromUtf8(" a, b ,, c ,\u00a0d\u00a0");
  changes.comments = QStringLiteral("Zeile 1\nZeile 2");
  document->Apply(changes);
  document->SaveAs(target);
  // Open until closed, but under a private name: nothing of the office's
  // ever stands beside the output.
  EXPECT_TRUE(test::NoLockFiles(QFileInfo(target).absolutePath()));
  document->Close();

  const auto saved = test::ReadOdf(target);
  ASSERT_TRUE(saved && saved->meta);
  EXPECT_EQ(saved->mimetype, test::kSpreadsheetType);
  EXPECT_EQ(saved->meta->title, QString::fromUtf8("Neuer Titel ✓"));
  EXPECT_EQ(saved->meta->subject, QString());
  EXPECT_EQ(saved->meta->keywords, (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(saved->meta->description, QStringLiteral("Zeile 1\nZeile 2"));
  // What the office's own command would have wiped stays.
  EXPECT_EQ(saved->meta->initialCreator, kMade.initialCreator);
  EXPECT_EQ(saved->meta->creationDate, kMade.creationDate);
  EXPECT_TRUE(test::NoLockFiles(QFileInfo(source).absolutePath()));
  EXPECT_TRUE(test::NoLockFiles(QFileInfo(target).absolutePath()));
  // Saving to another name leaves the source's own metadata untouched.
  EXPECT_EQ(test::ReadOdf(source)->meta->title, kMade.title);  // the source is untouched
}

// The office keeps keywords one by one: one that holds a comma is read and
// written whole when the change gives the list.
TEST_F(UnoEngineTest, AKeywordThatHoldsACommaStaysWhole) {
  const QString source = Path("Keywords.ods");
  test::OdfMeta meta = kMade;
  meta.keywords = {"north, south", "sales"};
  test::MakeSpreadsheet(source, meta);
  std::unique_ptr<engine::Document> document = test::TestOffice().Open(source);
  EXPECT_EQ(document->ReadKeywords(), meta.keywords);
  engine::Changes changes;
  // The list is set as well as the joined text. The list is what gets saved, so "north, south"
  // stays one keyword instead of being split at its comma.
  changes.keywordList = QStringList{"north, south", "new"};
  changes.keywords = engine::JoinKeywords(*changes.keywordList);
  document->Apply(changes);
  const QString target = Path("Keywords out.ods");
  document->SaveAs(target);
  document->Close();
  const auto saved = test::ReadOdf(target);
  ASSERT_TRUE(saved && saved->meta);
  EXPECT_EQ(saved->meta->keywords, *changes.keywordList);
}

TEST_F(UnoEngineTest, ATemplateBecomesASpreadsheetOrStaysATemplateAsAsked) {
  const QString source = Path(QStringLiteral("Plan.ots"));
  test::MakeSpreadsheet(source, kMade, /*asTemplate=*/true);
  // One .ots source is used for both kinds. Spreadsheet turns the output into a spreadsheet type;
  // SameKind keeps it a template. Title, creator and creation date survive in both cases. The
  // source is reopened on each pass because Close ends the document.
  for (const auto kind : {engine::SaveKind::Spreadsheet, engine::SaveKind::SameKind}) {
    std::unique_ptr<engine::Document> document = test::TestOffice().Open(source);
    EXPECT_TRUE(document->IsTemplate());
    const QString target = Path(kind == engine::SaveKind::SameKind ? "Same.ots" : "Plan.ods");
    document->SaveAs(target, kind);
    document->Close();
    const auto saved = test::ReadOdf(target);
    ASSERT_TRUE(saved && saved->meta);
    EXPECT_EQ(saved->mimetype,
              kind == engine::SaveKind::SameKind ? test::kTemplateType : test::kSpreadsheetType);
    EXPECT_EQ(saved->meta->title, kMade.title);
    EXPECT_EQ(saved->meta->initialCreator, kMade.initialCreator);
    EXPECT_EQ(saved->meta->creationDate, kMade.creationDate);
  }
}

// After saving over its own source the document is closed. A later Read then fails with "closed",
// and a second Close fails with "already been closed".
TEST_F(UnoEngineTest, SavingOverTheSourceItselfWorks) {
  const QString source = Path(QStringLiteral("Same.ods"));
  test::MakeSpreadsheet(source, kMade);
  std::unique_ptr<engine::Document> document = test::TestOffice().Open(source);
  engine::Changes changes;
  changes.title = QStringLiteral("Again");
  document->Apply(changes);
  document->SaveAs(source);
  document->Close();
  EXPECT_EQ(test::ReadOdf(source)->meta->title, QStringLiteral("Again"));
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
  EXPECT_TRUE(FailureOf([&] { document->Read(); }).contains("closed"));
  EXPECT_TRUE(FailureOf([&] { document->Close(); }).contains("already been closed"));
}

// In place a file keeps the format it came in; one whose content is another
// format than its name says is left as it is, and an empty one is no
// spreadsheet at all.
TEST_F(UnoEngineTest, InPlaceAFileKeepsItsFormatOrIsLeftAlone) {
  // A flat XML spreadsheet saved in place as SameKind is still XML afterwards (it starts with
  // "<?xml"), and it carries the new title.
  const QString flat = Path(QStringLiteral("flat.fods"));
  ASSERT_TRUE(QFile::copy(
      QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.fods"), flat));
  {
    std::unique_ptr<engine::Document> document = test::TestOffice().Open(flat);
    engine::Changes changes;
    changes.title = QStringLiteral("Flat still");
    document->Apply(changes);
    document->SaveAs(flat, engine::SaveKind::SameKind);
    document->Close();
  }
  const QByteArray saved = test::ReadFile(flat);
  EXPECT_TRUE(saved.startsWith("<?xml")) << saved.left(40).toStdString();
  EXPECT_TRUE(saved.contains("Flat still"));

  const struct {
    const char* name;
    QByteArray bytes;
    const char* says;
  } refused[] = {
      {"flat named.ods", test::ReadFile(flat), "holds another format than its name says"},
      {"empty.ods", QByteArray(), "is empty (0 bytes), not a spreadsheet package."},
  };
  // For each refused file, the failure text names the reason and the file's bytes are exactly what
  // was written. "flat named.ods" holds the flat XML under a package name, and "empty.ods" has
  // zero bytes.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QLatin1String(c.name));
    test::WriteFile(path, c.bytes);
    // Open, SaveAs and Close run in one block, so either the open or the save may be the step that
    // refuses. Only the wording is checked.
    const QString description = FailureOf([&] {
      std::unique_ptr<engine::Document> document = test::TestOffice().Open(path);
      document->SaveAs(path, engine::SaveKind::SameKind);
      document->Close();
    });
    EXPECT_TRUE(description.contains(QLatin1String(c.says))) << qPrintable(description);
    EXPECT_EQ(test::ReadFile(path), c.bytes);
  }
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
}

TEST_F(UnoEngineTest, FilesThatCannotBeOpenedSayWhy) {
  // Eight bytes that are no spreadsheet. The length is passed explicitly because the data holds
  // NUL bytes.
  test::WriteFile(Path(QStringLiteral("random.ods")),
                  QByteArray("\x01\x02\x03\xff\xfe\x00\x00\x17", 8));
  test::MakeSpreadsheet(Path(QStringLiteral("locked.ods")), kMade);
  // Another office has it open.
  engines::office::UnoEngine other(test::TestOfficeOptions(QStringLiteral("other")));
  std::unique_ptr<engine::Document> held = other.Open(Path(QStringLiteral("locked.ods")));
  const std::pair<QString, QString> cases[] = {
      {Path(QStringLiteral("missing.ods")), QStringLiteral("The file does not exist: ")},
      {Path(QStringLiteral("random.ods")),
       QStringLiteral("The office could not open the file as a spreadsheet")},
      {Path(QStringLiteral("locked.ods")),
       QStringLiteral("The file is open in another office (locked by ")},
  };
  for (const auto& [path, why] : cases) {
    // Close runs only if Open unexpectedly succeeds, which leaves no lock behind. An empty failure
    // text then fails the startsWith check.
    const QString description = FailureOf([&] { test::TestOffice().Open(path)->Close(); });
    EXPECT_TRUE(description.startsWith(why)) << qPrintable(path) << ": " << qPrintable(description);
  }
  held->Close();
  other.Shutdown();
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
}

TEST_F(UnoEngineTest, SaveIntoAFolderThatIsGoneFailsAndMakesNoFolder) {
  const QString source = Path(QStringLiteral("a.ods"));
  test::MakeSpreadsheet(source, kMade);
  std::unique_ptr<engine::Document> document = test::TestOffice().Open(source);
  test::WriteFile(Path(QStringLiteral("plain")), "x");
  // A folder the user removed stays removed; one below a plain file cannot be.
  for (const QString& folder : {Path(QStringLiteral("removed")), Path(QStringLiteral("plain/sub"))}) {
    const QString target = folder + QStringLiteral("/a.ods");
    const QString description = FailureOf([&] { document->SaveAs(target); });
    EXPECT_EQ(description, QStringLiteral("The folder \"%1\" does not exist.").arg(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
  }
  document->Close();
  engine::ForgetSaveCaches();
}

// While the document is open a lock file exists. After the office is killed, Close reports that
// the office has ended. The next Open starts a new office with a different pid, and the dead
// office's lock files are removed.
TEST_F(UnoEngineTest, AKilledOfficeIsReplacedAndItsLockFilesRemoved) {
  engines::office::UnoEngine& engine = test::TestOffice();
  const QString source = Path(QStringLiteral("open.ods"));
  test::MakeSpreadsheet(source, kMade);
  std::unique_ptr<engine::Document> document = engine.Open(source);
  ASSERT_FALSE(test::NoLockFiles(folder.path()));
  const long long first = engine.OfficeProcessId();
  test::KillOffice(engine);
  const QString description = FailureOf([&] { document->Close(); });
  EXPECT_TRUE(description.startsWith(QStringLiteral("The office has ended")))
      << qPrintable(description);

  engine.Open(source)->Close();  // a new office
  EXPECT_NE(engine.OfficeProcessId(), first);
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
}

TEST_F(UnoEngineTest, ShutdownClosesWhatIsOpenAndLeavesNoOffice) {
  // This test uses its own engine, so shutting it down leaves the shared office running.
  engines::office::UnoEngine engine(test::TestOfficeOptions(QStringLiteral("shutdown")));
  const QString source = Path(QStringLiteral("left-open.ods"));
  test::MakeSpreadsheet(source, kMade);
  std::unique_ptr<engine::Document> document = engine.Open(source);
  const long long pid = engine.OfficeProcessId();
  ASSERT_FALSE(test::NoLockFiles(folder.path()));
  // Shutdown with a document still open closes it without saving: its lock file goes and the
  // source keeps its original title.
  engine.Shutdown();
  EXPECT_TRUE(test::WaitUntilGone(pid));
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
  EXPECT_EQ(test::ReadOdf(source)->meta->title, kMade.title);
}

// The test is skipped when no corpus folder is configured. Start is called before the timer
// begins, so office start-up time is not counted against the 30-second bound. That bound leaves
// room beyond the 8-second call timeout. The message repeats the configured timeout, 8.
TEST_F(UnoEngineTest, AnOfficeThatHangsIsEndedAfterTheTimeout) {
  const QString corpus = test::CorpusDir();
  if (corpus.isEmpty()) GTEST_SKIP() << "no corpus folder: skipping the hanging document";
  engines::office::UnoOptions options = test::TestOfficeOptions(QStringLiteral("hang"));
  options.callTimeout = std::chrono::seconds(8);
  engines::office::UnoEngine engine(options);
  engine.Start();
  const long long pid = engine.OfficeProcessId();

  QElapsedTimer timer;
  timer.start();
  const QString description =
      FailureOf([&] { engine.Open(corpus + QStringLiteral("/hostile/dos-594.ods")); });
  EXPECT_LT(timer.elapsed(), 30000);
  EXPECT_EQ(description, QStringLiteral("The office did not answer within 8 seconds and was ended; "
                                        "the next file starts a new office."));
  // The kill is sent; the process takes its time to go on a busy machine.
  EXPECT_TRUE(test::WaitUntilGone(pid));

  // The next file runs on a fresh office.
  const QString source = Path(QStringLiteral("after.ods"));
  test::MakeSpreadsheet(source, kMade);
  engine.Open(source)->Close();
  EXPECT_NE(engine.OfficeProcessId(), pid);
}

// The office is pointed at a missing folder in both ways, through the options on one pass and
// through VELLUMARK_OFFICE on the other. Each pass must show exactly the office-missing message.
// The scripted answer Yes must open the download page.
TEST(UnoOfficeMissing, TheChoiceOfficeShowsTheOfficeMessageAtStartUpAndEnds) {
  test::ScriptedUiScope ui;
  for (const bool byEnvironment : {false, true}) {
    engines::office::UnoOptions options;
    std::optional<test::EnvironmentVariableScope> missingOffice;
    if (byEnvironment)
      missingOffice.emplace("VELLUMARK_OFFICE", "/nonexistent/office");
    else
      options.officeFolder = QStringLiteral("/nonexistent/office");
    test::EngineScope engine(std::make_unique<engines::office::UnoEngine>(options));
    // Messages are cleared on each pass, so the single-message check covers only this pass.
    ui->messages.clear();
    ui->answers = {Answer::Yes};
    EXPECT_FALSE(CheckOfficeInstalled());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, OfficeMissingText());
    EXPECT_EQ(ui->opened.back(), QUrl(kOfficeDownloadPage));
  }
}

TEST(UnoOfficeMissing, OpeningSaysTheOfficeIsMissing) {
  engines::office::UnoOptions options;
  options.officeFolder = QStringLiteral("/nonexistent/office");
  engines::office::UnoEngine engine(options);
  // Opening with a missing office throws OfficeMissing, whatever path is asked for.
  EXPECT_THROW(engine.Open(QStringLiteral("/tmp/x.fods")), engine::OfficeMissing);
}

}  // namespace
}  // namespace vm
