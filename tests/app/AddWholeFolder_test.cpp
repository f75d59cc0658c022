/*
 * Tests the main window's add-folder command against real folder trees, with the folder picker and
 * message boxes scripted through ScriptedUiScope. Each test queues the folders the picker returns
 * in ui->folderChoices and clicks the command. It then checks the file list, the LastFolder
 * setting, the boxes shown and the busy state. Settings are cleared before and after each test, so
 * LastFolder starts unset.
 */
#include "app/AddWholeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QPushButton>
#include <QTreeView>
#include <cerrno>

#include "app/MainWindow.h"
#include "gather/AddFolder.h"
#include "gather/GatherTree.h"
#include "shell/ErrorBox.h"
#include "shell/Settings.h"
#include "shell/Texts.h"
#include "shell/Yield.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

using test::GatherTree;

class AddWholeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  QStringList Listed() { return mainWindow.files().Files(); }
  QString LastFolder() {
    return ReadSetting(QStringLiteral("LastFolder"), QStringLiteral("<none>"));
  }

  // Members are destroyed in reverse order, so the window goes first, while the tree and the
  // scripted UI still exist.
  test::ScriptedUiScope ui;
  GatherTree tree;
  MainWindow mainWindow;
};

TEST_F(AddWholeFolderTest, CancellingChangesNothing) {
  mainWindow.files().AppendFile(QStringLiteral("/kept.ods"));
  // No folder was queued, so the picker's answer is a cancel; the earlier file, the setting and
  // the busy flag must stay as they were.
  mainWindow.onAddFolderClicked();
  ASSERT_EQ(ui->folderRequests.size(), 1u);
  EXPECT_EQ(ui->folderRequests[0].title, QStringLiteral("Please select folder:"));
  EXPECT_EQ(ui->folderRequests[0].initialFolder, QString());  // the picker's own default
  EXPECT_EQ(Listed(), QStringList({"/kept.ods"}));
  EXPECT_EQ(LastFolder(), QStringLiteral("<none>"));
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_FALSE(mainWindow.IsBusy());
}

TEST_F(AddWholeFolderTest, AddsTheSpreadsheetsOfTheTreeAndRemembersTheFolder) {
  tree.Files({"R/a.ods", "R/t.ots", "R/n.txt", "R/Sub/b.ods"});
  const QString root = tree.Path(QStringLiteral("R"));
  // One choice per click: the second click below takes the second entry.
  ui->folderChoices = {root, root};
  mainWindow.onAddFolderClicked();
  // Only .ods files are listed, subfolders included; the .ots template and the .txt file are
  // passed over.
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  EXPECT_EQ(LastFolder(), root);
  EXPECT_FALSE(mainWindow.IsBusy());
  // The next time the picker opens there, and the same folder adds its files again.
  mainWindow.onAddFolderClicked();
  ASSERT_EQ(ui->folderRequests.size(), 2u);
  EXPECT_EQ(ui->folderRequests[1].initialFolder, root);
  // Adding the same folder again appends duplicates rather than skipping files already listed,
  // giving four entries.
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Sub/b.ods", "R/a.ods", "R/Sub/b.ods"}));
  EXPECT_TRUE(ui->messages.empty());
}

// A name that is not text cannot go into the list, so one box names it
// instead of the scan dropping it in silence.
TEST_F(AddWholeFolderTest, FilesWhoseNamesAreNotTextAreNamedInOneBox) {
  tree.Files({"R/a.ods", "R/Sub/b.ods"});
  const QString root = tree.Path(QStringLiteral("R"));
  // Raw byte names that are not valid text; O_EXCL makes open fail rather than reuse an existing
  // file.
  for (const char* name : {"/bad\xff.ods", "/Sub/caf\xe9.ods"}) {
    const QByteArray path = QFile::encodeName(root) + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // Some file systems refuse such names outright, and then the case cannot be set up.
    if (fd < 0) GTEST_SKIP() << "the file system takes only valid names";
    ::close(fd);
  }
  ui->folderChoices = {root};
  mainWindow.onAddFolderClicked();
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  ASSERT_EQ(ui->messages.size(), 1u);
  const QString& text = ui->messages[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("2 file(s) were left out"))) << text.toStdString();
  EXPECT_TRUE(text.contains(root + QStringLiteral("/bad\\xff.ods"))) << text.toStdString();
  EXPECT_TRUE(text.contains(root + QStringLiteral("/Sub/caf\\xe9.ods"))) << text.toStdString();
}

// A folder whose name is not text takes its files with it: the same box
// names it too, after the files.
TEST_F(AddWholeFolderTest, FoldersWhoseNamesAreNotTextAreNamedInTheSameBox) {
  tree.Files({"R/a.ods"});
  const QString root = tree.Path(QStringLiteral("R"));
  const QByteArray folder = QFile::encodeName(root) + "/Sub\xe9";
  if (::mkdir(folder.constData(), 0755) != 0)
    GTEST_SKIP() << "the file system takes only valid names";
  // One file inside the bad folder and one bad file name at the root; only the second is counted
  // as a file.
  for (const QByteArray& path : {folder + "/inside.ods", QFile::encodeName(root) + "/x\xfe.ods"}) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  ui->folderChoices = {root};
  mainWindow.onAddFolderClicked();
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods"}));
  ASSERT_EQ(ui->messages.size(), 1u);
  const QStringList lines = ui->messages[0].text.split(QLatin1Char('\n'));
  // The box holds the file header with count 1, the file, a blank line, then the folder header
  // with count 1 and the folder path ending in a slash; inside.ods appears nowhere.
  EXPECT_EQ(lines,
            (QStringList{Text::kNamesNotText.arg(1), root + QStringLiteral("/x\\xfe.ods"), "",
                         Text::kFolderNamesNotText.arg(1), root + QStringLiteral("/Sub\\xe9/")}));
  ::unlink((folder + "/inside.ods").constData());
  ::rmdir(folder.constData());
}

TEST_F(AddWholeFolderTest, AFolderWithoutSpreadsheetsAddsNothingButIsRemembered) {
  tree.File(QStringLiteral("R/only.ots"));
  ui->folderChoices = {tree.Path(QStringLiteral("R"))};
  // The only file is a template, so nothing is listed, yet the folder is still remembered and no
  // box is shown.
  mainWindow.onAddFolderClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 0);
  EXPECT_EQ(LastFolder(), tree.Path(QStringLiteral("R")));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddWholeFolderTest, DuringTheScanTheWindowIsBusyAndRefusesClearing) {
  tree.File(QStringLiteral("R/a.ods"));
  tree.File(QStringLiteral("R/Sub/b.ods"));
  const QString root = tree.Path(QStringLiteral("R"));
  mainWindow.files().AppendFile(QStringLiteral("/earlier.ods"));
  mainWindow.fileListView()->setCurrentIndex(mainWindow.files().index(0));
  ui->folderChoices = {root};
  bool sawBusy = false;
  QString storedBeforeScan;
  {
    // The hook runs each time the scan yields; from there the test tries Clear List and Delete on
    // the selected row, and both must be refused while busy.
    test::YieldHookScope hook([&] {
      sawBusy = mainWindow.IsBusy();
      storedBeforeScan = LastFolder();
      mainWindow.findChild<QPushButton*>(QStringLiteral("PushButton8"))->click();  // Clear List
      mainWindow.onListKeyDown(Qt::Key_Delete);
    });
    mainWindow.onAddFolderClicked();
  }
  EXPECT_TRUE(sawBusy);
  // The folder is saved before the scan starts, since the hook already reads it.
  EXPECT_EQ(storedBeforeScan, root);
  EXPECT_EQ(Listed(), QStringList({"/earlier.ods"}) + tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  EXPECT_FALSE(mainWindow.IsBusy());
  mainWindow.onClearListClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 0);
}

TEST_F(AddWholeFolderTest, AFolderThatCannotBeListedIsLeftOutAndTheRestIsAdded) {
  tree.Files({"R/a.ods", "R/Bad/b.ods", "R/Good/c.ods"});
  const QString bad = tree.Path(QStringLiteral("R/Bad"));
  // As /proc/<pid>/net answers another user: one such folder must not end the
  // listing of all the others.
  test::ListingFaultScope fault([bad](const QString& folder) {
    // EINVAL is reported for the Bad folder whether it is asked for with or without a trailing
    // slash; every other folder lists normally.
    return folder == bad || folder == bad + QLatin1Char('/') ? EINVAL : 0;
  });
  ui->folderChoices = {tree.Path(QStringLiteral("R"))};
  mainWindow.onAddFolderClicked();
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Good/c.ods"}));
  EXPECT_FALSE(mainWindow.IsBusy());
}

}  // namespace
}  // namespace vm
