/*
 * Drives the main window through its slots, keys and mouse events, with dialogs and messages
 * scripted so each request and message can be checked afterwards. The tests cover the fixed layout
 * and focus order, the list's hint, and start-up with its caption, column width and random home
 * page visit. They also cover adding files by dialog, removing and clearing entries, Help, Enter
 * and Return on buttons, the guard on Next against a second press, and the Next/Back round trip.
 * The last test undoes a run from an empty list. Settings are cleared before and after each test,
 * so a stored choice cannot carry over.
 */
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <utility>
#include <vector>

#include "engines/builtin/BuiltinEngine.h"
#include "files/TestFiles.h"
#include "gui/Layout.h"
#include "gui/ToolTip.h"
#include "shell/Clock.h"
#include "shell/Constants.h"
#include "shell/Texts.h"
#include "support/EngineScope.h"
#include "support/OfficeStandIn.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/BatchRun.h"
#include "update/BatchRunDoubles.h"
#include "update/PropertyWindow.h"

namespace vm {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  // Appends paths straight to the model, without any dialog.
  void Fill(std::initializer_list<const char*> paths) {
    for (const char* path : paths) mainWindow.files().AppendFile(QString::fromUtf8(path));
  }
  // Converts the one-based list position to model row position - 1 and makes that row current.
  void Select(int position) {
    mainWindow.fileListView()->setCurrentIndex(mainWindow.files().index(position - 1));
  }
  QStringList Paths() { return mainWindow.files().Files(); }

  // Members are built in declaration order, so the scripted dialogs and the office scope exist
  // before the MainWindow is constructed and are destroyed after it.
  test::ScriptedUiScope ui;
  test::ReachableOfficeScope office;
  MainWindow mainWindow;
};

TEST_F(MainWindowTest, IsLaidOutAsDesigned) {
  EXPECT_EQ(mainWindow.size(), QSize(Twips(8040), Twips(4785)));
  EXPECT_EQ(mainWindow.minimumSize(), mainWindow.maximumSize());  // fixed size
  EXPECT_FALSE(mainWindow.windowFlags() & Qt::WindowMaximizeButtonHint);
  const std::pair<const char*, const char*> buttons[] = {
      {"PushButton3", "Help"},
      {"PushButton1", "Add Calc File(s)"},
      {"PushButton4", "Add All Calc File(s) In Folder"},
      {"PushButton8", "Clear List"},
      {"PushButton9", "Load Sample/Example Files"},
      {"PushButton2", "Next"},
  };
  // Each control whole inside the window, clear of every other one, and a
  // button wide and tall enough for its caption.
  std::vector<QWidget*> placed{mainWindow.fileListView()};
  // Each button is looked up by object name and must show its caption with room for the text's
  // width and the font's height.
  for (const auto& [name, caption] : buttons) {
    auto* button = mainWindow.findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << name;
    EXPECT_GE(button->height(), button->fontMetrics().height()) << name;
    placed.push_back(button);
  }
  // Comparing each widget only with those before it checks every pair once: the list and six
  // buttons give 21 pairs.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const std::string name = placed[i]->objectName().toStdString();
    EXPECT_EQ(placed[i]->parentWidget(), &mainWindow) << name;
    EXPECT_TRUE(mainWindow.rect().contains(placed[i]->geometry())) << name;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(placed[i]->geometry().intersects(placed[j]->geometry()))
          << name << " overlaps " << placed[j]->objectName().toStdString();
  }
  EXPECT_TRUE(
      mainWindow.fileListView()->toolTip().startsWith(QStringLiteral("Drag and drop files here.")));
  // Focus order: the list first, then the Add buttons, Next, Clear, Samples, Help.
  mainWindow.show();
  // Activating the window lets QApplication report its focus widget and lets Tab move focus.
  QApplication::setActiveWindow(&mainWindow);
  EXPECT_EQ(QApplication::focusWidget(), mainWindow.fileListView());  // focus starts at the list
  // Follows Tab from the list through seven widgets and collects their object names.
  EXPECT_EQ(test::TabOrder(mainWindow.fileListView(), 7),
            (QStringList{"ListView1", "PushButton1", "PushButton4", "PushButton2", "PushButton8",
                         "PushButton9", "PushButton3"}));
}

// The list's hint shows its text exactly as given, wrapped by the label alone,
// and whole on the window wherever the pointer rests on the list.
TEST_F(MainWindowTest, ListHintShowsItsTextAsGivenAndStaysOnTheWindow) {
  mainWindow.show();
  QTreeView* list = mainWindow.fileListView();
  EXPECT_EQ(list->toolTip(), Text::kFileListHint);
  EXPECT_EQ(list->accessibleDescription(), Text::kFileListHint);  // for a screen reader
  EXPECT_FALSE(Text::kFileListHint.contains(QLatin1Char('\n')));
  const QRect window = mainWindow.frameGeometry();
  // Three points 5 pixels in from the list's top-left, top-right and bottom-right corners.
  for (const QPoint at : {QPoint(5, 5), QPoint(list->width() - 5, 5),
                          QPoint(list->width() - 5, list->height() - 5)}) {
    // Sending the ToolTip help event directly shows the hint without waiting for the hover delay.
    QHelpEvent hover(QEvent::ToolTip, at, list->mapToGlobal(at));
    QApplication::sendEvent(list, &hover);
    const QLabel* hint = ShownHint(list);
    ASSERT_NE(hint, nullptr) << at.x() << "," << at.y();
    EXPECT_EQ(hint->text(), Text::kFileListHint);
    EXPECT_TRUE(hint->wordWrap());
    EXPECT_TRUE(window.contains(hint->frameGeometry()))
        << at.x() << "," << at.y() << " hint " << hint->geometry().x() << "," << hint->geometry().y()
        << " " << hint->width() << "x" << hint->height() << " window " << window.x() << ","
        << window.y() << " " << window.width() << "x" << window.height();
    // Tall enough for every wrapped line.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
  }
  // Leaving the list must hide the hint again.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(list, &leave);
  EXPECT_EQ(ShownHint(list), nullptr);
}

TEST_F(MainWindowTest, StartUpSetsCaptionAndTheOneColumn) {
  // With r = 0.5, n = 50 + 1 = 51, which is not 7, so start-up opens nothing.
  test::RandomScope random([] { return 0.5; });
  mainWindow.runStartUp();
  EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("Vellumark"));
  EXPECT_EQ(mainWindow.files().headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("Calc File(s)"));
  // The single column is given a fixed width converted from twips.
  EXPECT_EQ(mainWindow.fileListView()->header()->sectionSize(0), Twips(7000));
  EXPECT_TRUE(ui->opened.empty());
}

TEST_F(MainWindowTest, OneStartInAHundredVisitsTheHomePage) {
  // n = whole part of r * 100, plus 1; only n = 7 visits.
  for (const auto& [r, visits] :
       {std::pair{0.06, true}, {0.0699, true}, {0.07, false}, {0.05999, false}, {0.99, false}}) {
    // Cleared each round so the count reflects only this start-up. Traced: 0.06 and 0.0699 give 6
    // + 1 = 7 and visit; 0.07 gives 8 and 0.05999 gives 6, so neither visits.
    ui->opened.clear();
    // r is copied into an init-capture because a structured binding cannot be captured by a lambda
    // before C++20.
    test::RandomScope random([r = r] { return r; });
    mainWindow.runStartUp();
    EXPECT_EQ(ui->opened.size(), visits ? 1u : 0u) << r;
    if (visits) {
      EXPECT_EQ(ui->opened.front(), QUrl(kHomePage));
    }
  }
}

TEST_F(MainWindowTest, DialogAddsFilesAsChosen) {
  // One scripted answer is consumed per click, in order. The empty fourth answer acts as a cancel,
  // and the fifth adds /data/one.ods a second time.
  ui->fileSelections = {{QStringLiteral("/data/one.ods")},
                        {QStringLiteral("/data/a.ods"), QStringLiteral("/data/b.ots")},
                        {QStringLiteral("/x.ods"), QStringLiteral("/y.ods")},
                        {},
                        {QStringLiteral("/data/one.ods")}};
  for (int i = 0; i < 5; ++i) mainWindow.onAddFilesClicked();
  EXPECT_EQ(Paths(), (QStringList{"/data/one.ods", "/data/a.ods", "/data/b.ots", "/x.ods", "/y.ods",
                                  "/data/one.ods"}));
  EXPECT_TRUE(ui->messages.empty());  // cancelling shows nothing
  // A request is recorded for each click, the cancelled one included.
  ASSERT_EQ(ui->fileRequests.size(), 5u);
  EXPECT_EQ(ui->fileRequests[0].title,
            QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
  EXPECT_EQ(ui->fileRequests[0].filterDescription,
            QStringLiteral("OpenOffice Calc Files (*.ods;*.ots)"));
}

TEST_F(MainWindowTest, TooManyFilesForTheDialogAddsNone) {
  QStringList many;
  for (int i = 0; i < 2000; ++i)
    many << QStringLiteral("/data/folder/quarterly-report-%1.ods").arg(i);
  ui->fileSelections = {many};
  // The whole selection is refused rather than cut short: nothing is added and one message
  // explains why.
  mainWindow.onAddFilesClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, QStringLiteral("You've selected too many files to add.\r\r"
                                                 "Please try adding via the \"Add All\" button."));
  EXPECT_EQ(ui->messages[0].icon, Icon::None);
  EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Vellumark"));
}

TEST_F(MainWindowTest, DeleteAndDoubleClickRemoveTheSelectedItemOnly) {
  Fill({"/1.ods", "/2.ods", "/3.ods", "/4.ods"});
  mainWindow.show();
  Select(2);
  // Backspace is not a removal key; only Delete removes the selected entry.
  QTest::keyClick(mainWindow.fileListView(), Qt::Key_Backspace);
  EXPECT_EQ(mainWindow.files().FileCount(), 4);
  QTest::keyClick(mainWindow.fileListView(), Qt::Key_Delete);
  // Position 2 held /2.ods.
  EXPECT_EQ(Paths(), (QStringList{"/1.ods", "/3.ods", "/4.ods"}));

  // After the removal, row 2 holds /4.ods. The click selects it and the double-click removes it.
  const QRect third = mainWindow.fileListView()->visualRect(mainWindow.files().index(2));
  QTest::mouseClick(mainWindow.fileListView()->viewport(), Qt::LeftButton, {}, third.center());
  QTest::mouseDClick(mainWindow.fileListView()->viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(Paths(), (QStringList{"/1.ods", "/3.ods"}));

  // Items but none selected: nothing goes.
  mainWindow.fileListView()->selectionModel()->clearSelection();
  // The slots are called directly with no entry selected, so neither has a target.
  mainWindow.onListKeyDown(Qt::Key_Delete);
  mainWindow.onListDoubleClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 2);
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowTest, BusyWindowRefusesRemovalAndClearing) {
  Fill({"/1.ods", "/2.ods"});
  Select(1);
  // The hourglass marks the window busy, so removal, double-click and Clear List below all leave
  // the list as it is.
  mainWindow.pointer().Set(PointerState::Hourglass);
  mainWindow.onListKeyDown(Qt::Key_Delete);
  mainWindow.onListDoubleClicked();
  mainWindow.onClearListClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 2);

  mainWindow.pointer().Set(PointerState::Default);
  mainWindow.onClearListClicked();
  EXPECT_EQ(mainWindow.files().FileCount(), 0);
  mainWindow.onClearListClicked();  // an empty list stays empty, silently
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowTest, HelpShowsTheContactLine) {
  mainWindow.onHelpClicked();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text,
            QStringLiteral("Questions? Please contact Team Kelvarin at ") + kContactPage);
  EXPECT_EQ(ui->messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(ui->messages[0].icon, Icon::None);
}

TEST_F(MainWindowTest, EnterAndReturnPressTheFocusedButton) {
  mainWindow.show();
  QApplication::setActiveWindow(&mainWindow);
  const QString help = QStringLiteral("Questions? Please contact Team Kelvarin at ") + kContactPage;
  const std::tuple<const char*, Qt::Key, QString> cases[] = {
      {"PushButton3", Qt::Key_Return, help},
      {"PushButton3", Qt::Key_Enter, help},
      {"PushButton2", Qt::Key_Return, QStringLiteral("No files added.")},
  };
  // Return and Enter both press the focused Help button. Return on Next with an empty list brings
  // up the empty-list message.
  for (const auto& [name, key, message] : cases) {
    auto* button = mainWindow.findChild<QPushButton*>(QLatin1String(name));
    button->setFocus();
    // Counting before each key press checks that exactly one new message follows it.
    const size_t before = ui->messages.size();
    QTest::keyClick(button, key);
    ASSERT_EQ(ui->messages.size(), before + 1) << name;
    EXPECT_EQ(ui->messages.back().text, message) << name;
  }
}

TEST_F(MainWindowTest, NextRefusesAnEmptyListAndIgnoresASecondPressWhileRunning) {
  mainWindow.show();
  int nested = 0;
  // Pressing Next again from inside the first press's message makes the second press arrive while
  // the first is still running. One message and one nested call show that the second press
  // returned silently.
  ui->onMessage = [&](const test::ShownMessage&) {
    ++nested;
    mainWindow.onNextClicked();  // arrives while the first press is still at work
  };
  mainWindow.onNextClicked();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(ui->messages[0].text, QStringLiteral("No files added."));
  EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Vellumark"));
  EXPECT_TRUE(mainWindow.isVisible());
  // An empty list never opens the property window.
  EXPECT_EQ(mainWindow.propertyWindow(), nullptr);

  ui->onMessage = nullptr;
  // Once the first press has finished, a fresh press shows the message again.
  mainWindow.onNextClicked();  // the flag came down: the next press works again
  EXPECT_EQ(ui->messages.size(), 2u);
}

TEST_F(MainWindowTest, NextAndBackKeepTheList) {
  Fill({"/b.ods", "/a.ods"});
  mainWindow.show();
  // With files listed, Next hides the main window and shows the property window. Back reverses
  // this.
  mainWindow.onNextClicked();
  ASSERT_NE(mainWindow.propertyWindow(), nullptr);
  EXPECT_TRUE(mainWindow.propertyWindow()->isVisible());
  EXPECT_FALSE(mainWindow.isVisible());
  mainWindow.propertyWindow()->onBackClicked();
  EXPECT_TRUE(mainWindow.isVisible());
  EXPECT_FALSE(mainWindow.propertyWindow()->isVisible());
  // The list keeps its own order, b before a, across the round trip.
  EXPECT_EQ(Paths(), (QStringList{"/b.ods", "/a.ods"}));
}

// After a restart the list is empty and the property window out of reach:
// the last run can still be taken back, by Ctrl+Z or from the list's menu.
TEST_F(MainWindowTest, UndoLastRunIsReachableWithNothingListed) {
  QTemporaryDir work, state;
  // Undo records go to a temporary folder, so the run below can be undone without touching
  // anything outside the test.
  test::UndoFolderScope undoFolder{state.filePath("undo")};
  test::EngineScope engine{engines::builtin::MakeBuiltinEngine()};
  test::WriteFile(work.filePath("a.ods"),
                  test::ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods")));
  QDir().mkpath(work.filePath("out"));
  test::ListOfFiles files;
  files.paths << work.filePath("a.ods");
  test::Choices choices;
  // The trailing separator makes the output path out/a.ods, checked after the run.
  choices.folder = work.filePath("out") + QDir::separator();
  choices.changeTo = {Property::Title};
  choices.texts[Property::Title] = QStringLiteral("New title");
  test::Display display;
  bool busy = false;
  // A one-file batch that changes the title. It leaves a run to undo while the main window's list
  // is still empty.
  RunBatch(busy, files, choices, display, nullptr);
  ASSERT_TRUE(QFile::exists(work.filePath("out/a.ods")));

  mainWindow.show();
  QApplication::setActiveWindow(&mainWindow);
  ASSERT_EQ(mainWindow.files().FileCount(), 0);
  ui->messages.clear();  // the run's own "Done."
  // Ctrl+Z on the focused list undoes the run: one message reports the removed file, and the
  // output file no longer exists.
  QTest::keyClick(mainWindow.fileListView(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages.back().text.contains(QStringLiteral("1 file(s) removed")))
      << ui->messages.back().text.toStdString();
  EXPECT_FALSE(QFile::exists(work.filePath("out/a.ods")));

  // The list carries a single action, shown as its context menu.
  const QList<QAction*> menu = mainWindow.fileListView()->actions();
  ASSERT_EQ(menu.size(), 1);
  EXPECT_EQ(mainWindow.fileListView()->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_EQ(menu.front()->text(), QStringLiteral("Undo Last Run"));
  // The run was already undone by Ctrl+Z, so the menu's undo finds nothing left.
  menu.front()->trigger();
  EXPECT_EQ(ui->messages.back().text, QStringLiteral("There is no run to undo."));
}

}  // namespace
}  // namespace vm
