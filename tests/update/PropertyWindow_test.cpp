/*
 * Tests the property window against an emptied settings store, with an observer that records every
 * settings write as an ordered key and value pair. The window is built on an invisible main window
 * and restored by load() before each check. The tests cover the first-start defaults, which keys
 * typing and clicks write and in what order, how the choices come back in a new window, a stored
 * option value that is not a boolean, the output-folder picker, and the layout, tab order,
 * accessible names and keys. Dialogs are scripted through ui, which records the messages and
 * folder requests.
 */
#include "update/PropertyWindow.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/FileList.h"
#include "shell/Settings.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

using Writes = std::vector<std::pair<QString, QString>>;

// Clearing the store on both sides keeps each test's writes from reaching the next test.
class PropertyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  // The window is built and then loaded; every check runs against the state load() leaves.
  std::unique_ptr<PropertyWindow> Loaded() {
    auto propertyWindow = std::make_unique<PropertyWindow>(files, &mainWindow);
    propertyWindow->load();
    return propertyWindow;
  }
  // The option must exist: the result of findChild is used without a null check.
  static bool Selected(PropertyWindow& propertyWindow, const char* option) {
    return propertyWindow.findChild<QRadioButton*>(QLatin1String(option))->isChecked();
  }
  static QLineEdit* Box(PropertyWindow& propertyWindow, const char* name) {
    return propertyWindow.findChild<QLineEdit*>(QLatin1String(name));
  }

  test::ScriptedUiScope ui;
  FileList files;
  QWidget mainWindow;
  Writes writes;
  // writes is declared before the observer, so it already exists when the observer's lambda starts
  // appending to it.
  test::SettingsWriteObserverScope writeObserver{
      [this](const QString& key, const QString& value) { writes.emplace_back(key, value); }};
};

// Option2, Option5, Option14 and Option16 are the selected button of each of the four option
// groups.
TEST_F(PropertyWindowTest, FirstStartShowsDoNotChangeEmptyTextsAndTheDesktop) {
  auto propertyWindow = Loaded();
  for (const char* option : {"Option2", "Option5", "Option14", "Option16"})
    EXPECT_TRUE(Selected(*propertyWindow, option)) << option;
  for (const char* option : {"Option1", "Option3", "Option4", "Option15", "Option17"})
    EXPECT_FALSE(Selected(*propertyWindow, option)) << option;
  for (const char* box : {"Text1", "Text2", "Text7", "Text8"})
    EXPECT_EQ(Box(*propertyWindow, box)->text(), QString()) << box;
  // The output folder starts as the desktop path, ending in a separator so that a file name can be
  // appended to it directly.
  EXPECT_EQ(propertyWindow->OutputFolder(), DesktopFolderPath());
  EXPECT_TRUE(propertyWindow->OutputFolder().endsWith(QDir::separator()));
  EXPECT_EQ(propertyWindow->windowTitle(), QStringLiteral("Vellumark"));
  EXPECT_TRUE(ui->messages.empty());
  // Loading writes the texts back, never an option group.
  for (const auto& [key, value] : writes) EXPECT_FALSE(key.startsWith(QStringLiteral("Option")));
}

TEST_F(PropertyWindowTest, TypingATitleSelectsChangeToAndSavesTheGroupThenTheText) {
  auto propertyWindow = Loaded();
  // Clearing here drops the writes made by load(), leaving only those caused by typing.
  writes.clear();
  QTest::keyClicks(Box(*propertyWindow, "Text1"), QStringLiteral("Q"));
  // Typing first stores the whole Title group, with Option3 now "True", and only then stores the
  // text; values are spelled "True" and "False".
  EXPECT_EQ(
      writes,
      (Writes{{"Option1", "False"}, {"Option2", "False"}, {"Option3", "True"}, {"Text1", "Q"}}));
  EXPECT_TRUE(propertyWindow->ChangeTo(Property::Title));
  // Emptying the box keeps "Change to:" and saves the empty text.
  writes.clear();
  // The group does not change, so only the empty text is written, and "Change to:" stays selected.
  Box(*propertyWindow, "Text1")->clear();
  EXPECT_EQ(writes, (Writes{{"Text1", ""}}));
  EXPECT_TRUE(propertyWindow->ChangeTo(Property::Title));
  EXPECT_EQ(propertyWindow->Text(Property::Title), QString());
}

// A click stores every option of its own group: three keys for the Title group, and just Option16
// and Option17 for the Comments group.
TEST_F(PropertyWindowTest, OptionClicksSaveTheirWholeGroup) {
  auto propertyWindow = Loaded();
  writes.clear();
  QTest::mouseClick(propertyWindow->findChild<QRadioButton*>(QStringLiteral("Option1")),
                    Qt::LeftButton);
  QTest::mouseClick(propertyWindow->findChild<QRadioButton*>(QStringLiteral("Option17")),
                    Qt::LeftButton);
  EXPECT_EQ(writes, (Writes{{"Option1", "True"},
                            {"Option2", "False"},
                            {"Option3", "False"},
                            {"Option16", "False"},
                            {"Option17", "True"}}));
  EXPECT_TRUE(propertyWindow->UseFileNameAsTitle());
  EXPECT_TRUE(propertyWindow->ChangeTo(Property::Comments));
}

// setText selected "Change to:" for the title, then the click on Option2 took it back. After
// reload the stored Option2 wins, although a title text is restored too.
TEST_F(PropertyWindowTest, EverythingComesBackAsLeftAndTheSavedChoiceWinsOverTheText) {
  {
    auto propertyWindow = Loaded();
    Box(*propertyWindow, "Text1")->setText(QStringLiteral("Budget 2026"));
    QTest::mouseClick(propertyWindow->findChild<QRadioButton*>(QStringLiteral("Option2")),
                      Qt::LeftButton);
    Box(*propertyWindow, "Text7")->setText(QStringLiteral("alpha, beta"));
    Box(*propertyWindow, "Text8")->setText(QStringLiteral("line one"));
    Box(*propertyWindow, "Text13")->setText(QStringLiteral("/srv/out/"));
  }
  auto propertyWindow = Loaded();
  EXPECT_EQ(propertyWindow->Text(Property::Title), QStringLiteral("Budget 2026"));
  EXPECT_TRUE(
      Selected(*propertyWindow, "Option2"));  // typed text selected "Change to:", the click won
  // Keywords and Comments were only typed into, so their "Change to:" stays selected; Subject was
  // never touched and stays unchanged.
  EXPECT_FALSE(propertyWindow->ChangeTo(Property::Title));
  EXPECT_TRUE(propertyWindow->ChangeTo(Property::Keywords));
  EXPECT_EQ(propertyWindow->Text(Property::Keywords), QStringLiteral("alpha, beta"));
  EXPECT_TRUE(propertyWindow->ChangeTo(Property::Comments));
  EXPECT_FALSE(propertyWindow->ChangeTo(Property::Subject));
  EXPECT_EQ(propertyWindow->OutputFolder(), QStringLiteral("/srv/out/"));
}

// "maybe" cannot be read as a boolean and raises one error message; "0" is read as false and
// clears Subject's only selected button.
TEST_F(PropertyWindowTest, ACorruptOptionValueIsReportedAndLeavesTheButtonAsLaidOut) {
  WriteSetting(QStringLiteral("Option4"), QStringLiteral("maybe"));
  WriteSetting(QStringLiteral("Option5"), QStringLiteral("0"));
  auto propertyWindow = Loaded();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Application Error"));
  EXPECT_TRUE(ui->messages[0].text.contains(
      QStringLiteral("\r\nin Tessary2021/08/31.Form2.Form_Load at line 128\r\r")));
  // Option4 kept its first state; Option5's stored "0" cleared the group.
  EXPECT_FALSE(Selected(*propertyWindow, "Option4"));
  // With no button selected in the Subject group, ChangeTo(Subject) is false.
  EXPECT_FALSE(Selected(*propertyWindow, "Option5"));
  EXPECT_FALSE(propertyWindow->ChangeTo(Property::Subject));
}

// The scripted picker answers three requests in order: an empty string, which the window treats as
// a cancel, then the temporary folder, then the root.
TEST_F(PropertyWindowTest, PickingAFolderFillsTheBoxWithASeparator) {
  QTemporaryDir chosen;
  WriteSetting(QStringLiteral("LastFolderDot"), QStringLiteral("/nowhere/at/all"));
  auto propertyWindow = Loaded();
  const QString before = propertyWindow->OutputFolder();
  ui->folderChoices = {QString(), chosen.path(), QStringLiteral("/")};

  // A cancel leaves both the box and the remembered folder as they were.
  propertyWindow->onBrowseOutputFolderClicked();  // cancelled
  EXPECT_EQ(propertyWindow->OutputFolder(), before);
  EXPECT_EQ(ReadSetting(QStringLiteral("LastFolderDot"), QString()),
            QStringLiteral("/nowhere/at/all"));

  // The box and Text13 get the path plus '/', while LastFolderDot keeps the path as picked,
  // without the separator.
  propertyWindow->onBrowseOutputFolderClicked();
  EXPECT_EQ(propertyWindow->OutputFolder(), chosen.path() + QLatin1Char('/'));
  EXPECT_EQ(ReadSetting(QStringLiteral("LastFolderDot"), QString()), chosen.path());
  EXPECT_EQ(ReadSetting(QStringLiteral("Text13"), QString()), chosen.path() + QLatin1Char('/'));

  propertyWindow->onBrowseOutputFolderClicked();  // a root keeps its single separator
  EXPECT_EQ(propertyWindow->OutputFolder(), QStringLiteral("/"));
  EXPECT_EQ(ReadSetting(QStringLiteral("LastFolderDot"), QString()), QStringLiteral("/"));

  ASSERT_EQ(ui->folderRequests.size(), 3u);
  EXPECT_EQ(ui->folderRequests[0].title, QStringLiteral("Please select folder:"));
  // The stored folder does not exist, so the first request opens with no initial folder; the third
  // opens where the second picked.
  EXPECT_EQ(ui->folderRequests[0].initialFolder, QString());  // a folder that is gone
  EXPECT_EQ(ui->folderRequests[2].initialFolder, chosen.path());
  EXPECT_TRUE(ui->messages.empty());
}

// Each box's accessible name is the caption of its frame, so a screen reader names the box without
// its label.
TEST_F(PropertyWindowTest, IsLaidOutWithNamedBoxes) {
  auto propertyWindow = Loaded();
  // The first release's 332 pixels, a row for "Preview…" and "Undo Last Run"
  // and one for "More Properties…".
  EXPECT_EQ(propertyWindow->size(), QSize(616, 400));
  EXPECT_EQ(propertyWindow->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->text(),
            QStringLiteral("Progress Bar"));
  const std::pair<const char*, const char*> names[] = {{"Text1", "Title"},
                                                       {"Text2", "Subject"},
                                                       {"Text7", "Keywords"},
                                                       {"Text8", "Comments"},
                                                       {"Text13", "Output folder"}};
  for (const auto& [box, accessible] : names)
    EXPECT_EQ(Box(*propertyWindow, box)->accessibleName(), QString::fromUtf8(accessible));
  EXPECT_EQ(propertyWindow->findChild<QPushButton*>(QStringLiteral("PushButton1"))->text(),
            QStringLiteral("Start Changing Properties"));
  // Focus starts at the Title box and goes through the output folder's button
  // to "Preview…", "Undo Last Run" and "More Properties…"; of each option
  // group only the selected option is a stop.
  EXPECT_EQ(test::TabOrder(Box(*propertyWindow, "Text1"), 18),
            (QStringList{"Text1", "Text2", "Option2", "Option5", "Text7", "Option14", "Text8",
                         "Option16", "PushButton2", "PushButton1", "Text13", "PushButton4",
                         "PushButton5", "PushButton6", "PushButton7"}));
  EXPECT_EQ(propertyWindow->findChild<QPushButton*>(QStringLiteral("PushButton6"))->text(),
            QStringLiteral("Undo Last Run"));
}

// A screen reader reads each frame's controls in the order they stand on the
// screen, top to bottom; Tab among a group's options follows the same order.
TEST_F(PropertyWindowTest, ScreenReadersReadEachFrameInScreenOrder) {
  auto propertyWindow = Loaded();
  const std::pair<const char*, QStringList> frames[] = {
      {"Frame1", {"Change to:", "Title", "Do not change", "Use filename as title"}},
      {"Frame2", {"Change to:", "Subject", "Do not change"}},
      {"Frame7", {"Change to:", "Keywords", "Do not change"}},
      {"Frame8", {"Change to:", "Comments", "Do not change"}},
      {"Frame9", {"Output folder", "..."}},
  };
  for (const auto& [name, expected] : frames) {
    auto* frame = propertyWindow->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(frame, nullptr) << name;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(frame);
    ASSERT_NE(accessible, nullptr) << name;
    QStringList read;
    for (int i = 0; i < accessible->childCount(); ++i)
      read << accessible->child(i)->text(QAccessible::Name);
    EXPECT_EQ(read, expected) << name;
  }
  // With every option a stop, Tab goes through each group from the top.
  for (QRadioButton* option : propertyWindow->findChildren<QRadioButton*>())
    option->setFocusPolicy(Qt::StrongFocus);
  // Once every option is a stop, each group is gone through from the top: Option3, Option2,
  // Option1 for the Title group.
  EXPECT_EQ(test::TabOrder(Box(*propertyWindow, "Text2"), 12),
            (QStringList{"Text2", "Option3", "Option2", "Option1", "Option4", "Option5", "Text7",
                         "Option15", "Option14", "Text8", "Option17", "Option16"}));
}

TEST_F(PropertyWindowTest, TabLandsOnTheSelectedOptionAndTheArrowsStillChoose) {
  auto propertyWindow = Loaded();
  propertyWindow->show();
  QApplication::setActiveWindow(propertyWindow.get());
  // Focuses the widget, sends the key, and returns the object name of the widget that has focus
  // afterwards, or an empty string.
  auto press = [&](QWidget* from, Qt::Key key) {
    from->setFocus();
    QTest::keyClick(from, key);
    return propertyWindow->focusWidget() ? propertyWindow->focusWidget()->objectName() : QString();
  };
  // Tab from Text2 lands on the selected Title option, and Backtab from Text7 on the selected
  // Subject option.
  EXPECT_EQ(press(Box(*propertyWindow, "Text2"), Qt::Key_Tab), QStringLiteral("Option2"));
  EXPECT_EQ(press(Box(*propertyWindow, "Text7"), Qt::Key_Backtab), QStringLiteral("Option5"));
  // Down from "Do not change" moves to and selects "Use filename as title"...
  auto* doNotChange = propertyWindow->findChild<QRadioButton*>(QStringLiteral("Option2"));
  EXPECT_EQ(press(doNotChange, Qt::Key_Down), QStringLiteral("Option1"));
  EXPECT_TRUE(Selected(*propertyWindow, "Option1"));
  EXPECT_FALSE(Selected(*propertyWindow, "Option2"));
  // ...which is then where Tab lands; typing a title moves it to "Change to:".
  EXPECT_EQ(press(Box(*propertyWindow, "Text2"), Qt::Key_Tab), QStringLiteral("Option1"));
  // Typing a title selects Option3, so Tab now lands there, and the next Tab leaves the group for
  // Subject's selected Option5.
  QTest::keyClicks(Box(*propertyWindow, "Text1"), QStringLiteral("T"));
  EXPECT_EQ(press(Box(*propertyWindow, "Text2"), Qt::Key_Tab), QStringLiteral("Option3"));
  EXPECT_EQ(press(propertyWindow->findChild<QRadioButton*>(QStringLiteral("Option3")), Qt::Key_Tab),
            QStringLiteral("Option5"));
}

// The main window is hidden first, so its reappearance shows that PushButton2 brought it back.
TEST_F(PropertyWindowTest, EnterAndReturnPressTheFocusedButton) {
  auto propertyWindow = Loaded();
  mainWindow.hide();
  propertyWindow->show();
  QApplication::setActiveWindow(propertyWindow.get());
  auto* browse = propertyWindow->findChild<QPushButton*>(QStringLiteral("PushButton4"));
  browse->setFocus();
  QTest::keyClick(browse, Qt::Key_Enter);
  QTest::keyClick(browse, Qt::Key_Return);
  // Enter and Return each pressed the browse button once, giving two folder requests.
  EXPECT_EQ(ui->folderRequests.size(), 2u);
  auto* back = propertyWindow->findChild<QPushButton*>(QStringLiteral("PushButton2"));
  back->setFocus();
  QTest::keyClick(back, Qt::Key_Return);
  EXPECT_FALSE(propertyWindow->isVisible());
  EXPECT_TRUE(mainWindow.isVisible());
}

}  // namespace
}  // namespace vm
