/*
 * Runs UnoBridge against a real office: it starts once and alone, reads and changes document
 * properties, saves ODF spreadsheets under awkward names, reports why files cannot be opened or
 * saved, recovers from a killed or hanging office and shuts down cleanly. Most tests share the
 * program's one TestOffice bridge through Open and SaveAs, which use that office's dispatcher and
 * frame. Tests that end or hang an office, or need a second one, build their own bridge with its
 * own profile name so the shared office is not disturbed. The last two tests cover the
 * missing-office message and keyword splitting without opening files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "OdfFiles.h"
#include "TestOffice.h"
#include "office/uno/LockFiles.h"
#include "office/uno/PropertyRecords.h"
#include "shell/Failure.h"
#include "shell/Constants.h"
#include "shell/IsInstalled.h"
#include "support/OpenedDocument.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/OutputPath.h"

namespace vm {
namespace {

using office::Any;
using office::PropertyValue;
using office::PropertyValues;

const test::OdfMeta& kMade = test::kMadeMeta;

// Returns the description of a thrown Failure, or an empty string when the action finishes;
// exceptions of other types are not caught and reach the test.
QString FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.description();
  }
  return {};
}

using Opened = test::OpenedDocument;

Opened Open(const QString& path) { return test::OpenDocument(test::TestOffice(), FileUrl(path)); }

// Failures of the save come back as thrown Failures, which is how the folder test reads its
// message.
void SaveAs(Opened& opened, const QString& path) {
  opened.dispatcher->executeDispatch(opened.frame, QStringLiteral(".uno:SaveAs"), {}, 0,
                                     {PropertyValue{QStringLiteral("URL"), FileUrl(path)},
                                      PropertyValue{QStringLiteral("FilterName"), QStringLiteral("calc8")}});
}

class UnoBridgeTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder that is removed with the fixture.
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString Path(const QString& name) { return folder.path() + QLatin1Char('/') + name; }

  QTemporaryDir folder;
};

// The office starts on the first CreateServiceManager and the second call reuses it, so the
// process id stays the same; getpgid equal to the pid means the office leads its own process
// group.
TEST_F(UnoBridgeTest, OneOfficeInItsOwnGroupWithAUtf8Locale) {
  office::UnoBridge& bridge = test::TestOffice();
  ASSERT_NE(bridge.CreateServiceManager(), nullptr);
  const long long pid = bridge.OfficeProcessId();
  ASSERT_GT(pid, 0);
  bridge.CreateServiceManager();
  EXPECT_EQ(bridge.OfficeProcessId(), pid);  // started once, on first need
  EXPECT_EQ(::getpgid(static_cast<pid_t>(pid)), pid);
  QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
  ASSERT_TRUE(environment.open(QIODevice::ReadOnly));
  // The environment file holds NUL-separated "NAME=value" entries.
  const QList<QByteArray> variables = environment.readAll().split('\0');
  EXPECT_TRUE(variables.contains("LC_ALL=C.UTF-8"));
  for (const QByteArray& variable : variables) EXPECT_FALSE(variable.startsWith("URE_BOOTSTRAP="));
}

TEST_F(UnoBridgeTest, ReadsAndChangesPropertiesAndSavesUnderAnAwkwardName) {
  // Spaces, '#', '%' and non-ASCII letters in both the folder and file names check that paths
  // reach the office correctly as file URLs.
  const QString source = Path(QString::fromUtf8("in #1 100% Ünïcødé/Bud get.ods"));
  QDir().mkpath(QFileInfo(source).absolutePath());
  test::MakeSpreadsheet(source, kMade);
  const QString target = Path(QString::fromUtf8("out ‘x’ #2/Résultat 50%.ods"));
  QDir().mkpath(QFileInfo(target).absolutePath());

  Opened opened = Open(source);
  auto info = opened.document->getDocumentInfo();
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("Title")), Any(QStringLiteral("Made title")));
  // The lower-case name is expected to read the same value as "Subject".
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("subject")), Any(QStringLiteral("Made subject")));
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("KeyWords")), Any(QStringLiteral("one, two words")));
  EXPECT_EQ(info->getPropertyValue(QStringLiteral("Description")), Any(QStringLiteral("Made comments")));
  // Asking for a property the document does not have must raise a Failure instead of returning an
  // empty value.
  EXPECT_FALSE(FailureOf([&] { info->getPropertyValue(QStringLiteral("Colour")); }).isEmpty());

  PropertyValues records(18);
  records[0] = PropertyValue{QStringLiteral("Properties.UseUserData"), true};
  records[1] = PropertyValue{QStringLiteral("Properties.DeleteUserData"), false};
  records[2] = PropertyValue{QStringLiteral("Properties.Title"), QStringLiteral("Neuer Titel ✓")};
  // An empty subject clears it, which is checked on the saved file.
  records[3] = PropertyValue{QStringLiteral("Properties.Subject"), QString()};
  // The saved file must hold only "a", "b" and "c": keywords are split at commas, trimmed and
  // stripped of empty entries.
  records[4] = PropertyValue{QStringLiteral("Properties.KeyWords"), QStringLiteral(" a, b ,, c ,")};
  records[5] = PropertyValue{QStringLiteral("Properties.Description"), QStringLiteral("Zeile 1\nZeile 2")};
  records[6] = PropertyValue{QStringLiteral("Properties.AutoReload"), false};
  records[7] = PropertyValue{QStringLiteral("Properties.AutoReloadTime"), std::int16_t{0}};
  opened.dispatcher->executeDispatch(opened.frame, QStringLiteral(".uno:SetDocumentProperties"), {}, 0,
                                     records);
  SaveAs(opened, target);
  // The office stores a copy that takes the output's place: the output is
  // never a file the office holds open.
  EXPECT_TRUE(test::NoLockFiles(QFileInfo(target).absolutePath()));
  // Closing before ReadOdf means the checks look at the file on disk alone.
  opened.document->close(true);

  const auto saved = test::ReadOdf(target);
  ASSERT_TRUE(saved && saved->meta);
  EXPECT_EQ(saved->mimetype, test::kSpreadsheetType);
  EXPECT_EQ(saved->meta->title, QString::fromUtf8("Neuer Titel ✓"));
  EXPECT_EQ(saved->meta->subject, QString());
  EXPECT_EQ(saved->meta->keywords, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(saved->meta->description, QStringLiteral("Zeile 1\nZeile 2"));
  // What the office's own command would have wiped stays.
  EXPECT_EQ(saved->meta->initialCreator, kMade.initialCreator);
  EXPECT_EQ(saved->meta->creationDate, kMade.creationDate);
  EXPECT_TRUE(test::NoLockFiles(QFileInfo(source).absolutePath()));
  EXPECT_TRUE(test::NoLockFiles(QFileInfo(target).absolutePath()));
  EXPECT_EQ(test::ReadOdf(source)->meta->title, kMade.title);  // the source is untouched
}

// Saving an .ots template with the calc8 filter must give a spreadsheet MIME type while keeping
// the title, first author and creation date.
TEST_F(UnoBridgeTest, TemplateIsSavedAsASpreadsheetWithItsAuthor) {
  const QString source = Path(QStringLiteral("Plan.ots"));
  test::MakeSpreadsheet(source, kMade, /*asTemplate=*/true);
  Opened opened = Open(source);
  SaveAs(opened, Path(QStringLiteral("Plan.ods")));
  opened.document->close(true);
  const auto saved = test::ReadOdf(Path(QStringLiteral("Plan.ods")));
  ASSERT_TRUE(saved && saved->meta);
  EXPECT_EQ(saved->mimetype, test::kSpreadsheetType);
  EXPECT_EQ(saved->meta->title, kMade.title);
  EXPECT_EQ(saved->meta->initialCreator, kMade.initialCreator);
  EXPECT_EQ(saved->meta->creationDate, kMade.creationDate);
}

// Saving to the very path that is open must still replace the file and leave no lock file behind.
TEST_F(UnoBridgeTest, SavingOverTheSourceItselfWorks) {
  const QString source = Path(QStringLiteral("Same.ods"));
  test::MakeSpreadsheet(source, kMade);
  Opened opened = Open(source);
  // A single record is enough; the other properties keep the values they had.
  opened.dispatcher->executeDispatch(opened.frame, QStringLiteral(".uno:SetDocumentProperties"), {}, 0,
                                     {PropertyValue{QStringLiteral("Properties.Title"), QStringLiteral("Again")}});
  SaveAs(opened, source);
  opened.document->close(true);
  EXPECT_EQ(test::ReadOdf(source)->meta->title, QStringLiteral("Again"));
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
}

TEST_F(UnoBridgeTest, FilesThatCannotBeOpenedSayWhy) {
  // A file of a few arbitrary bytes that no filter accepts as a spreadsheet.
  test::WriteFile(Path(QStringLiteral("random.ods")), QByteArray("\x01\x02\x03\xff\xfe\x00\x00\x17", 8));
  test::MakeSpreadsheet(Path(QStringLiteral("locked.ods")), kMade);
  // Another office has it open.
  office::UnoBridge other(test::TestOfficeOptions(QStringLiteral("other")));
  // A second bridge with its own profile holds locked.ods open, so the shared office meets a lock
  // taken by another office.
  auto otherDesktop = std::dynamic_pointer_cast<office::Desktop>(
      other.CreateServiceManager()->createInstance(QStringLiteral("com.sun.star.frame.Desktop")));
  auto held = otherDesktop->loadComponentFromURL(FileUrl(Path(QStringLiteral("locked.ods"))),
                                                 QStringLiteral("_blank"), 0, {});
  // Each message is matched by its start only, since the rest of it is expected to name the path
  // or the lock's owner.
  const std::pair<QString, QString> cases[] = {
      {Path(QStringLiteral("missing.ods")), QStringLiteral("The file does not exist: ")},
      {Path(QStringLiteral("random.ods")), QStringLiteral("The office could not open the file as a spreadsheet")},
      {Path(QStringLiteral("locked.ods")), QStringLiteral("The file is open in another office (locked by ")},
  };
  auto manager = test::TestOffice().CreateServiceManager();
  auto desktop = std::dynamic_pointer_cast<office::Desktop>(
      manager->createInstance(QStringLiteral("com.sun.star.frame.Desktop")));
  for (const auto& [path, why] : cases) {
    const QString description = FailureOf([&] {
      auto document = desktop->loadComponentFromURL(FileUrl(path), QStringLiteral("_blank"), 0, {});
      document->close(true);
    });
    EXPECT_TRUE(description.startsWith(why)) << qPrintable(path) << ": " << qPrintable(description);
  }
  // Releasing the document and stopping the second office must remove its lock file as well.
  held->close(true);
  other.Shutdown();
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
}

TEST_F(UnoBridgeTest, SaveWhereNoFolderCanBeFails) {
  const QString source = Path(QStringLiteral("a.ods"));
  test::MakeSpreadsheet(source, kMade);
  Opened opened = Open(source);
  // A folder that is gone is made again; one below a plain file cannot be.
  test::WriteFile(Path(QStringLiteral("plain")), "x");
  const QString target = Path(QStringLiteral("plain/sub/a.ods"));
  const QString description = FailureOf([&] { SaveAs(opened, target); });
  EXPECT_EQ(description, QStringLiteral("The folder \"%1\" does not exist and cannot be made.")
                             .arg(Path(QStringLiteral("plain/sub"))));
  opened.document->close(true);
  // A failed save must not leave a partial output file.
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(UnoBridgeTest, AKilledOfficeIsReplacedAndItsLockFilesRemoved) {
  office::UnoBridge& bridge = test::TestOffice();
  const QString source = Path(QStringLiteral("open.ods"));
  test::MakeSpreadsheet(source, kMade);
  Opened opened = Open(source);
  // While the document is open the office holds a lock file beside it.
  ASSERT_FALSE(test::NoLockFiles(folder.path()));
  const long long first = bridge.OfficeProcessId();
  test::KillOffice(bridge);
  // A call on a document of the killed office must fail with a message that says the office has
  // ended.
  const QString description = FailureOf([&] { opened.document->close(true); });
  EXPECT_TRUE(description.startsWith(QStringLiteral("The office has ended"))) << qPrintable(description);

  // Opening again starts a new office with a new process id; the lock file left by the killed
  // office must be gone after this close.
  Opened again = Open(source);  // a new office
  EXPECT_NE(bridge.OfficeProcessId(), first);
  again.document->close(true);
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
}

TEST_F(UnoBridgeTest, ShutdownClosesWhatIsOpenAndLeavesNoOffice) {
  // Its own bridge, so that shutting it down does not end the shared office.
  office::UnoBridge bridge(test::TestOfficeOptions(QStringLiteral("shutdown")));
  const QString source = Path(QStringLiteral("left-open.ods"));
  test::MakeSpreadsheet(source, kMade);
  auto desktop = std::dynamic_pointer_cast<office::Desktop>(
      bridge.CreateServiceManager()->createInstance(QStringLiteral("com.sun.star.frame.Desktop")));
  auto document = desktop->loadComponentFromURL(FileUrl(source), QStringLiteral("_blank"), 0, {});
  const long long pid = bridge.OfficeProcessId();
  ASSERT_FALSE(test::NoLockFiles(folder.path()));
  // Shutdown with a document still open must end the office process, remove the lock file and
  // leave the file unchanged.
  bridge.Shutdown();
  EXPECT_FALSE(test::ProcessExists(pid));
  EXPECT_TRUE(test::NoLockFiles(folder.path()));
  EXPECT_EQ(test::ReadOdf(source)->meta->title, kMade.title);
}

TEST_F(UnoBridgeTest, AnOfficeThatHangsIsEndedAfterTheTimeout) {
  const QString corpus = test::CorpusDir();
  if (corpus.isEmpty()) GTEST_SKIP() << "no corpus folder: skipping the hanging document";
  office::UnoOptions options = test::TestOfficeOptions(QStringLiteral("hang"));
  // A short call timeout keeps the test quick; the expected message carries the same 8 seconds.
  options.callTimeout = std::chrono::seconds(8);
  office::UnoBridge bridge(options);
  auto desktop = std::dynamic_pointer_cast<office::Desktop>(
      bridge.CreateServiceManager()->createInstance(QStringLiteral("com.sun.star.frame.Desktop")));
  const long long pid = bridge.OfficeProcessId();

  QElapsedTimer timer;
  timer.start();
  const QString description = FailureOf([&] {
    desktop->loadComponentFromURL(FileUrl(corpus + QStringLiteral("/hostile/dos-594.ods")),
                                  QStringLiteral("_blank"), 0, {});
  });
  // The hanging load must be cut off well before 30 seconds, so the timeout, not the document,
  // ends the call.
  EXPECT_LT(timer.elapsed(), 30000);
  EXPECT_EQ(description, QStringLiteral("The office did not answer within 8 seconds and was ended; "
                                        "the next file starts a new office."));
  EXPECT_FALSE(test::ProcessExists(pid));

  // The next file runs on a fresh office.
  const QString source = Path(QStringLiteral("after.ods"));
  test::MakeSpreadsheet(source, kMade);
  // The next service manager comes from a new office, seen by its different process id.
  auto again = std::dynamic_pointer_cast<office::Desktop>(
      bridge.CreateServiceManager()->createInstance(QStringLiteral("com.sun.star.frame.Desktop")));
  EXPECT_NE(bridge.OfficeProcessId(), pid);
  again->loadComponentFromURL(FileUrl(source), QStringLiteral("_blank"), 0, {})->close(true);
}

TEST(UnoOfficeMissing, StartUpShowsTheOfficeMessageAndEnds) {
  test::ScriptedUiScope ui;
  const QByteArray saved = qgetenv("VELLUMARK_OFFICE");
  // The missing office folder is given once as an option and once through VELLUMARK_OFFICE; both
  // must lead to the same message.
  for (const bool byEnvironment : {false, true}) {
    office::UnoOptions options;
    if (byEnvironment)
      qputenv("VELLUMARK_OFFICE", "/nonexistent/office");
    else
      options.officeFolder = QStringLiteral("/nonexistent/office");
    // SetBridge returns the bridge it replaces, which is put back at the end of each round.
    auto previous = office::SetBridge(std::make_unique<office::UnoBridge>(options));
    ui->messages.clear();
    // Answering Yes to the message is expected to open the office download page.
    ui->answers = {Answer::Yes};
    EXPECT_FALSE(CheckOfficeInstalled());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, OfficeMissingText());
    EXPECT_EQ(ui->opened.back(), QUrl(kOfficeDownloadPage));
    office::SetBridge(std::move(previous));
  }
  // Puts the environment back as it was; a value that was empty is removed altogether.
  qputenv("VELLUMARK_OFFICE", saved);
  if (saved.isEmpty()) qunsetenv("VELLUMARK_OFFICE");
}

TEST(PropertyRecordsTest, KeywordsSplitAtCommasTrimmedWithoutEmpties) {
  const std::pair<const char*, QStringList> cases[] = {
      {"a, b,c", {"a", "b", "c"}},
      {" a , ,b ,, ", {"a", "b"}},
      {"", {}},
      {" , ", {}},
      {"one phrase with spaces", {"one phrase with spaces"}},
      {"Überstunden,\tZeit ", {"Überstunden", "Zeit"}},
  };
  // Splitting cuts at commas only, trims spaces and tabs and drops empty pieces, so a blank or
  // comma-only text gives an empty list.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(office::SplitKeywords(QString::fromUtf8(text)), expected) << text;
  // Joining puts ", " between keywords.
  EXPECT_EQ(office::JoinKeywords({"a", "b"}), QStringLiteral("a, b"));
}

}  // namespace
}  // namespace vm
