#include "app/AddWholeFolder.h"

#include <QPushButton>
#include <QTreeView>
#include <cerrno>

#include "app/MainWindow.h"
#include "gather/AddFolder.h"
#include "gather/GatherTree.h"
#include "shell/ErrorBox.h"
#include "shell/Settings.h"
#include "shell/Yield.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

using test::GatherTree;

class AddWholeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override {
    SetYieldHook({});
    SetListingFaultForTest({});
    test::ClearSettings();
  }
  QStringList Listed() { return form.files().Files(); }
  QString LastFolder() {
    return ReadSetting(QStringLiteral("LastFolder"), QStringLiteral("<none>"));
  }

  test::ScriptedUiScope ui;
  GatherTree tree;
  MainWindow form;
};

TEST_F(AddWholeFolderTest, CancellingChangesNothing) {
  form.files().AppendFile(QStringLiteral("/kept.ods"));
  form.onAddFolderClicked();
  ASSERT_EQ(ui->folderRequests.size(), 1u);
  EXPECT_EQ(ui->folderRequests[0].title, QStringLiteral("Please select folder:"));
  EXPECT_EQ(ui->folderRequests[0].initialFolder, QString());  // the picker's own default
  EXPECT_EQ(Listed(), QStringList({"/kept.ods"}));
  EXPECT_EQ(LastFolder(), QStringLiteral("<none>"));
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_FALSE(form.IsBusy());
}

TEST_F(AddWholeFolderTest, AddsTheSpreadsheetsOfTheTreeAndRemembersTheFolder) {
  tree.Files({"R/a.ods", "R/t.ots", "R/n.txt", "R/Sub/b.ods"});
  const QString root = tree.Path(QStringLiteral("R"));
  ui->folderChoices = {root, root};
  form.onAddFolderClicked();
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  EXPECT_EQ(LastFolder(), root);
  EXPECT_FALSE(form.IsBusy());
  // The next time the picker opens there, and the same folder adds its files again.
  form.onAddFolderClicked();
  ASSERT_EQ(ui->folderRequests.size(), 2u);
  EXPECT_EQ(ui->folderRequests[1].initialFolder, root);
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Sub/b.ods", "R/a.ods", "R/Sub/b.ods"}));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddWholeFolderTest, AFolderWithoutSpreadsheetsAddsNothingButIsRemembered) {
  tree.File(QStringLiteral("R/only.ots"));
  ui->folderChoices = {tree.Path(QStringLiteral("R"))};
  form.onAddFolderClicked();
  EXPECT_EQ(form.files().FileCount(), 0);
  EXPECT_EQ(LastFolder(), tree.Path(QStringLiteral("R")));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddWholeFolderTest, DuringTheScanTheWindowIsBusyAndRefusesClearing) {
  tree.File(QStringLiteral("R/a.ods"));
  tree.File(QStringLiteral("R/Sub/b.ods"));
  const QString root = tree.Path(QStringLiteral("R"));
  form.files().AppendFile(QStringLiteral("/earlier.ods"));
  form.fileListView()->setCurrentIndex(form.files().index(0));
  ui->folderChoices = {root};
  bool sawBusy = false;
  QString storedBeforeScan;
  SetYieldHook([&] {
    sawBusy = form.IsBusy();
    storedBeforeScan = LastFolder();
    form.findChild<QPushButton*>(QStringLiteral("PushButton8"))->click();  // Clear List
    form.onListKeyDown(Qt::Key_Delete);
  });
  form.onAddFolderClicked();
  SetYieldHook({});
  EXPECT_TRUE(sawBusy);
  EXPECT_EQ(storedBeforeScan, root);
  EXPECT_EQ(Listed(), QStringList({"/earlier.ods"}) + tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  EXPECT_FALSE(form.IsBusy());
  form.onClearListClicked();
  EXPECT_EQ(form.files().FileCount(), 0);
}

TEST_F(AddWholeFolderTest, AFolderThatCannotBeListedIsLeftOutAndTheRestIsAdded) {
  tree.Files({"R/a.ods", "R/Bad/b.ods", "R/Good/c.ods"});
  const QString bad = tree.Path(QStringLiteral("R/Bad"));
  // As /proc/<pid>/net answers another user: one such folder must not end the
  // listing of all the others.
  SetListingFaultForTest([bad](const QString& folder) {
    return folder == bad || folder == bad + QLatin1Char('/') ? EINVAL : 0;
  });
  ui->folderChoices = {tree.Path(QStringLiteral("R"))};
  form.onAddFolderClicked();
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Good/c.ods"}));
  EXPECT_FALSE(form.IsBusy());
}

}  // namespace
}  // namespace vm
