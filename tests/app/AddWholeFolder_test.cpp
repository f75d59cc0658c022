#include "app/AddWholeFolder.h"

#include <QPushButton>
#include <QTreeView>
#include <cerrno>

#include "app/Form1.h"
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
  Form1 form;
};

TEST_F(AddWholeFolderTest, CancellingChangesNothing) {
  form.files().AppendFile(QStringLiteral("/kept.ods"));
  form.PushButton4_Click();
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
  form.PushButton4_Click();
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  EXPECT_EQ(LastFolder(), root);
  EXPECT_FALSE(form.IsBusy());
  // The next time the picker opens there, and the same folder adds its files again.
  form.PushButton4_Click();
  ASSERT_EQ(ui->folderRequests.size(), 2u);
  EXPECT_EQ(ui->folderRequests[1].initialFolder, root);
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods", "R/Sub/b.ods", "R/a.ods", "R/Sub/b.ods"}));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddWholeFolderTest, AFolderWithoutSpreadsheetsAddsNothingButIsRemembered) {
  tree.File(QStringLiteral("R/only.ots"));
  ui->folderChoices = {tree.Path(QStringLiteral("R"))};
  form.PushButton4_Click();
  EXPECT_EQ(form.files().FileCount(), 0);
  EXPECT_EQ(LastFolder(), tree.Path(QStringLiteral("R")));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddWholeFolderTest, DuringTheScanTheWindowIsBusyAndRefusesClearing) {
  tree.File(QStringLiteral("R/a.ods"));
  tree.File(QStringLiteral("R/Sub/b.ods"));
  const QString root = tree.Path(QStringLiteral("R"));
  form.files().AppendFile(QStringLiteral("/earlier.ods"));
  form.ListView1()->setCurrentIndex(form.files().index(0));
  ui->folderChoices = {root};
  bool sawBusy = false;
  QString storedBeforeScan;
  SetYieldHook([&] {
    sawBusy = form.IsBusy();
    storedBeforeScan = LastFolder();
    form.findChild<QPushButton*>(QStringLiteral("PushButton8"))->click();  // Clear List
    form.ListView1_KeyDown(Qt::Key_Delete);
  });
  form.PushButton4_Click();
  SetYieldHook({});
  EXPECT_TRUE(sawBusy);
  EXPECT_EQ(storedBeforeScan, root);
  EXPECT_EQ(Listed(), QStringList({"/earlier.ods"}) + tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  EXPECT_FALSE(form.IsBusy());
  form.PushButton8_Click();
  EXPECT_EQ(form.files().FileCount(), 0);
}

TEST_F(AddWholeFolderTest, AFailingListingIsReportedAndThePointerStillComesBack) {
  tree.Files({"R/a.ods", "R/Bad/b.ods", "R/Good/c.ods"});
  const QString bad = tree.Path(QStringLiteral("R/Bad"));
  SetListingFaultForTest([bad](const QString& folder) {
    return folder == bad || folder == bad + QLatin1Char('/') ? EIO : 0;
  });
  ui->folderChoices = {tree.Path(QStringLiteral("R"))};
  form.PushButton4_Click();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.contains(
      QStringLiteral("\r\nin Tessary2021/08/31.Form1.PushButton4_Click at line 112\r\r")));
  EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Application Error"));
  EXPECT_EQ(Listed(), tree.Paths({"R/a.ods"}));  // found before the failure
  EXPECT_FALSE(form.IsBusy());
}

}  // namespace
}  // namespace vm
