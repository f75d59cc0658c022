// "All document kinds" on the main window: what the dialog and the folder
// command take, remembered under Kinds. The first release's controls keep
// their places (MainWindow_test); here the new box and what it changes.
#include "app/KindChoice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <optional>

#include "app/MainWindow.h"
#include "engine/DocumentKinds.h"
#include "gather/GatherTree.h"
#include "shell/Settings.h"
#include "shell/Texts.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

using test::GatherTree;

QString StoredKinds() { return ReadSetting(QStringLiteral("Kinds"), QStringLiteral("<none>")); }

class KindChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }

  test::ScriptedUiScope ui;
  GatherTree tree;
};

// A folder of every family: packages, a flat file, Office Open XML, a
// template, something that is no document, upper case, a subfolder.
void MakeMixedTree(const GatherTree& tree) {
  tree.Files({"R/a.ods", "R/b.odt", "R/c.docx", "R/d.xlsx", "R/e.fods", "R/t.ots", "R/n.txt",
              "R/Sub/s.pptx", "R/Sub/U.ODS"});
}

struct StoredCase {
  const char* name;
  std::optional<QString> stored;  // none: never chosen
  bool all;
};
const StoredCase kStoredCases[] = {
    {"NeverChosen", std::nullopt, false},
    {"Spreadsheets", QStringLiteral("spreadsheets"), false},
    {"All", QStringLiteral("all"), true},
    {"UnknownWord", QStringLiteral("everything"), false},
};

class KindChoiceByStore : public KindChoiceTest,
                          public ::testing::WithParamInterface<StoredCase> {};

TEST_P(KindChoiceByStore, TheBoxAndBothCommandsFollowTheStoredChoice) {
  const StoredCase& row = GetParam();
  if (row.stored) WriteSetting(QStringLiteral("Kinds"), *row.stored);
  MakeMixedTree(tree);
  MainWindow mainWindow;
  EXPECT_EQ(mainWindow.kindChoice()->isChecked(), row.all);

  ui->folderChoices = {tree.Path(QStringLiteral("R"))};
  mainWindow.onAddFolderClicked();
  // The default is the first release's: ".ods" alone, templates not searched for.
  const QStringList spreadsheets = tree.Paths({"R/a.ods", "R/Sub/U.ODS"});
  const QStringList everyKind = tree.Paths({"R/a.ods", "R/b.odt", "R/c.docx", "R/d.xlsx",
                                            "R/e.fods", "R/t.ots", "R/Sub/s.pptx", "R/Sub/U.ODS"});
  EXPECT_EQ(mainWindow.files().Files(), row.all ? everyKind : spreadsheets);
  EXPECT_TRUE(ui->messages.empty());

  ui->fileSelections = {{}};
  mainWindow.onAddFilesClicked();
  ASSERT_EQ(ui->fileRequests.size(), 1u);
  const OpenFilesRequest& request = ui->fileRequests[0];
  EXPECT_EQ(request.title, Text::kAddFilesTitle);
  if (row.all) {
    EXPECT_EQ(request.filterDescription, Text::kAddAllKindsFilter);
    QStringList expected;
    for (const QString& extension : engine::DocumentExtensions()) expected << "*." + extension;
    EXPECT_EQ(request.patterns, expected);
    for (const char* pattern : {"*.ods", "*.ots", "*.odt", "*.fods", "*.docx", "*.xlsx"})
      EXPECT_TRUE(request.patterns.contains(QString::fromUtf8(pattern))) << pattern;
  } else {
    EXPECT_EQ(request.filterDescription, QStringLiteral("OpenOffice Calc Files (*.ods;*.ots)"));
    EXPECT_EQ(request.patterns, QStringList({"*.ods", "*.ots"}));
  }
  // Reading the choice never writes it.
  EXPECT_EQ(StoredKinds(), row.stored.value_or(QStringLiteral("<none>")));
}

INSTANTIATE_TEST_SUITE_P(Stored, KindChoiceByStore, ::testing::ValuesIn(kStoredCases),
                         [](const ::testing::TestParamInfo<StoredCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(KindChoiceTest, TickingTheBoxIsRememberedForTheNextStart) {
  {
    MainWindow mainWindow;
    mainWindow.show();
    QCheckBox* box = mainWindow.kindChoice();
    ASSERT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(StoredKinds(), QStringLiteral("all"));
  }
  MainWindow restarted;
  EXPECT_TRUE(restarted.kindChoice()->isChecked());
  restarted.show();
  restarted.kindChoice()->setFocus();
  QTest::keyClick(restarted.kindChoice(), Qt::Key_Space);
  EXPECT_FALSE(restarted.kindChoice()->isChecked());
  EXPECT_EQ(StoredKinds(), QStringLiteral("spreadsheets"));
}

TEST_F(KindChoiceTest, TheBoxIsNamedShownAtTheFootOfTheListAndLastInTheFocusOrder) {
  MainWindow mainWindow;
  mainWindow.show();
  QApplication::setActiveWindow(&mainWindow);
  QCheckBox* box = mainWindow.kindChoice();
  EXPECT_EQ(box->objectName(), QStringLiteral("chkAllDocumentKinds"));
  EXPECT_EQ(box->text(), QStringLiteral("All document kinds"));
  EXPECT_EQ(box->accessibleName(), box->text());
  EXPECT_FALSE(box->toolTip().isEmpty());
  EXPECT_TRUE(box->isVisible());
  QApplication::processEvents();  // the list lays out its foot in a posted event
  // Whole, inside the list's frame, beside the horizontal scroll bar.
  QTreeView* list = mainWindow.fileListView();
  const QRect onList(box->mapTo(list, QPoint(0, 0)), box->size());
  EXPECT_TRUE(list->rect().contains(onList)) << onList.x() << "," << onList.y();
  EXPECT_GE(box->height(), box->sizeHint().height());
  EXPECT_GE(box->width(), box->sizeHint().width());
  const QScrollBar* bar = list->horizontalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(onList.intersects(QRect(bar->mapTo(list, QPoint(0, 0)), bar->size())));
  EXPECT_FALSE(onList.intersects(
      QRect(list->viewport()->mapTo(list, QPoint(0, 0)), list->viewport()->size())));
  // After the first release's order: the list, the six buttons, then the box,
  // and from there back to the list.
  EXPECT_EQ(test::TabOrder(list, 9),
            (QStringList{"ListView1", "PushButton1", "PushButton4", "PushButton2", "PushButton8",
                         "PushButton9", "PushButton3", "chkAllDocumentKinds"}));
}

}  // namespace
}  // namespace vm
