#include "update/PropertyWindow.h"

#include <gtest/gtest.h>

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
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

using Writes = std::vector<std::pair<QString, QString>>;

class PropertyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearSettings();
    SetSettingsWriteObserverForTest(
        [this](const QString& key, const QString& value) { writes.emplace_back(key, value); });
  }
  void TearDown() override {
    SetSettingsWriteObserverForTest({});
    test::ClearSettings();
  }
  std::unique_ptr<PropertyWindow> Loaded() {
    auto form = std::make_unique<PropertyWindow>(files, &mainWindow);
    form->load();
    return form;
  }
  static bool Selected(PropertyWindow& form, const char* option) {
    return form.findChild<QRadioButton*>(QLatin1String(option))->isChecked();
  }
  static QLineEdit* Box(PropertyWindow& form, const char* name) {
    return form.findChild<QLineEdit*>(QLatin1String(name));
  }

  test::ScriptedUiScope ui;
  FileList files;
  QWidget mainWindow;
  Writes writes;
};

TEST_F(PropertyWindowTest, FirstStartShowsDoNotChangeEmptyTextsAndTheDesktop) {
  auto form = Loaded();
  for (const char* option : {"Option2", "Option5", "Option14", "Option16"})
    EXPECT_TRUE(Selected(*form, option)) << option;
  for (const char* option : {"Option1", "Option3", "Option4", "Option15", "Option17"})
    EXPECT_FALSE(Selected(*form, option)) << option;
  for (const char* box : {"Text1", "Text2", "Text7", "Text8"})
    EXPECT_EQ(Box(*form, box)->text(), QString()) << box;
  EXPECT_EQ(form->OutputFolder(), DesktopFolderPath());
  EXPECT_TRUE(form->OutputFolder().endsWith(QDir::separator()));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Vellumark"));
  EXPECT_TRUE(ui->messages.empty());
  // Loading writes the texts back, never an option group.
  for (const auto& [key, value] : writes) EXPECT_FALSE(key.startsWith(QStringLiteral("Option")));
}

TEST_F(PropertyWindowTest, TypingATitleSelectsChangeToAndSavesTheGroupThenTheText) {
  auto form = Loaded();
  writes.clear();
  QTest::keyClicks(Box(*form, "Text1"), QStringLiteral("Q"));
  EXPECT_EQ(
      writes,
      (Writes{{"Option1", "False"}, {"Option2", "False"}, {"Option3", "True"}, {"Text1", "Q"}}));
  EXPECT_TRUE(form->ChangeTo(Property::Title));
  // Emptying the box keeps "Change to:" and saves the empty text.
  writes.clear();
  Box(*form, "Text1")->clear();
  EXPECT_EQ(writes, (Writes{{"Text1", ""}}));
  EXPECT_TRUE(form->ChangeTo(Property::Title));
  EXPECT_EQ(form->Text(Property::Title), QString());
}

TEST_F(PropertyWindowTest, OptionClicksSaveTheirWholeGroup) {
  auto form = Loaded();
  writes.clear();
  QTest::mouseClick(form->findChild<QRadioButton*>(QStringLiteral("Option1")), Qt::LeftButton);
  QTest::mouseClick(form->findChild<QRadioButton*>(QStringLiteral("Option17")), Qt::LeftButton);
  EXPECT_EQ(writes, (Writes{{"Option1", "True"},
                            {"Option2", "False"},
                            {"Option3", "False"},
                            {"Option16", "False"},
                            {"Option17", "True"}}));
  EXPECT_TRUE(form->UseFileNameAsTitle());
  EXPECT_TRUE(form->ChangeTo(Property::Comments));
}

TEST_F(PropertyWindowTest, EverythingComesBackAsLeftAndTheSavedChoiceWinsOverTheText) {
  {
    auto form = Loaded();
    Box(*form, "Text1")->setText(QStringLiteral("Budget 2026"));
    QTest::mouseClick(form->findChild<QRadioButton*>(QStringLiteral("Option2")), Qt::LeftButton);
    Box(*form, "Text7")->setText(QStringLiteral("alpha, beta"));
    Box(*form, "Text8")->setText(QStringLiteral("line one"));
    Box(*form, "Text13")->setText(QStringLiteral("/srv/out/"));
  }
  auto form = Loaded();
  EXPECT_EQ(form->Text(Property::Title), QStringLiteral("Budget 2026"));
  EXPECT_TRUE(Selected(*form, "Option2"));  // typed text selected "Change to:", the click won
  EXPECT_FALSE(form->ChangeTo(Property::Title));
  EXPECT_TRUE(form->ChangeTo(Property::Keywords));
  EXPECT_EQ(form->Text(Property::Keywords), QStringLiteral("alpha, beta"));
  EXPECT_TRUE(form->ChangeTo(Property::Comments));
  EXPECT_FALSE(form->ChangeTo(Property::Subject));
  EXPECT_EQ(form->OutputFolder(), QStringLiteral("/srv/out/"));
}

TEST_F(PropertyWindowTest, ACorruptOptionValueIsReportedAndLeavesTheButtonAsLaidOut) {
  WriteSetting(QStringLiteral("Option4"), QStringLiteral("maybe"));
  WriteSetting(QStringLiteral("Option5"), QStringLiteral("0"));
  auto form = Loaded();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Application Error"));
  EXPECT_TRUE(ui->messages[0].text.contains(
      QStringLiteral("\r\nin Tessary2021/08/31.Form2.Form_Load at line 128\r\r")));
  // Option4 kept its design state; Option5's stored "0" cleared the group.
  EXPECT_FALSE(Selected(*form, "Option4"));
  EXPECT_FALSE(Selected(*form, "Option5"));
  EXPECT_FALSE(form->ChangeTo(Property::Subject));
}

TEST_F(PropertyWindowTest, PickingAFolderFillsTheBoxWithASeparator) {
  QTemporaryDir chosen;
  WriteSetting(QStringLiteral("LastFolderDot"), QStringLiteral("/nowhere/at/all"));
  auto form = Loaded();
  const QString before = form->OutputFolder();
  ui->folderChoices = {QString(), chosen.path(), QStringLiteral("/")};

  form->onBrowseOutputFolderClicked();  // cancelled
  EXPECT_EQ(form->OutputFolder(), before);
  EXPECT_EQ(ReadSetting(QStringLiteral("LastFolderDot"), QString()),
            QStringLiteral("/nowhere/at/all"));

  form->onBrowseOutputFolderClicked();
  EXPECT_EQ(form->OutputFolder(), chosen.path() + QLatin1Char('/'));
  EXPECT_EQ(ReadSetting(QStringLiteral("LastFolderDot"), QString()), chosen.path());
  EXPECT_EQ(ReadSetting(QStringLiteral("Text13"), QString()), chosen.path() + QLatin1Char('/'));

  form->onBrowseOutputFolderClicked();  // a root keeps its single separator
  EXPECT_EQ(form->OutputFolder(), QStringLiteral("/"));
  EXPECT_EQ(ReadSetting(QStringLiteral("LastFolderDot"), QString()), QStringLiteral("/"));

  ASSERT_EQ(ui->folderRequests.size(), 3u);
  EXPECT_EQ(ui->folderRequests[0].title, QStringLiteral("Please select folder:"));
  EXPECT_EQ(ui->folderRequests[0].initialFolder, QString());  // a folder that is gone
  EXPECT_EQ(ui->folderRequests[2].initialFolder, chosen.path());
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(PropertyWindowTest, IsLaidOutAsDesignedWithNamedBoxes) {
  auto form = Loaded();
  EXPECT_EQ(form->size(), QSize(616, 332));
  EXPECT_EQ(form->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->text(),
            QStringLiteral("Progress Bar"));
  const std::pair<const char*, const char*> names[] = {{"Text1", "Title"},
                                                       {"Text2", "Subject"},
                                                       {"Text7", "Keywords"},
                                                       {"Text8", "Comments"},
                                                       {"Text13", "Output folder"}};
  for (const auto& [box, accessible] : names)
    EXPECT_EQ(Box(*form, box)->accessibleName(), QString::fromUtf8(accessible));
  EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("PushButton1"))->text(),
            QStringLiteral("Start Changing Properties"));
  // Focus starts at the Title box and ends at the output folder's button; of
  // each option group only the selected option is a stop.
  EXPECT_EQ(test::TabOrder(Box(*form, "Text1"), 18),
            (QStringList{"Text1", "Text2", "Option2", "Option5", "Text7", "Option14", "Text8",
                         "Option16", "PushButton2", "PushButton1", "Text13", "PushButton4"}));
}

TEST_F(PropertyWindowTest, TabLandsOnTheSelectedOptionAndTheArrowsStillChoose) {
  auto form = Loaded();
  form->show();
  QApplication::setActiveWindow(form.get());
  auto press = [&](QWidget* from, Qt::Key key) {
    from->setFocus();
    QTest::keyClick(from, key);
    return form->focusWidget() ? form->focusWidget()->objectName() : QString();
  };
  EXPECT_EQ(press(Box(*form, "Text2"), Qt::Key_Tab), QStringLiteral("Option2"));
  EXPECT_EQ(press(Box(*form, "Text7"), Qt::Key_Backtab), QStringLiteral("Option5"));
  // Down from "Do not change" moves to and selects "Use filename as title"...
  auto* doNotChange = form->findChild<QRadioButton*>(QStringLiteral("Option2"));
  EXPECT_EQ(press(doNotChange, Qt::Key_Down), QStringLiteral("Option1"));
  EXPECT_TRUE(Selected(*form, "Option1"));
  EXPECT_FALSE(Selected(*form, "Option2"));
  // ...which is then where Tab lands; typing a title moves it to "Change to:".
  EXPECT_EQ(press(Box(*form, "Text2"), Qt::Key_Tab), QStringLiteral("Option1"));
  QTest::keyClicks(Box(*form, "Text1"), QStringLiteral("T"));
  EXPECT_EQ(press(Box(*form, "Text2"), Qt::Key_Tab), QStringLiteral("Option3"));
  EXPECT_EQ(press(form->findChild<QRadioButton*>(QStringLiteral("Option3")), Qt::Key_Tab),
            QStringLiteral("Option5"));
}

TEST_F(PropertyWindowTest, EnterAndReturnPressTheFocusedButton) {
  auto form = Loaded();
  mainWindow.hide();
  form->show();
  QApplication::setActiveWindow(form.get());
  auto* browse = form->findChild<QPushButton*>(QStringLiteral("PushButton4"));
  browse->setFocus();
  QTest::keyClick(browse, Qt::Key_Enter);
  QTest::keyClick(browse, Qt::Key_Return);
  EXPECT_EQ(ui->folderRequests.size(), 2u);
  auto* back = form->findChild<QPushButton*>(QStringLiteral("PushButton2"));
  back->setFocus();
  QTest::keyClick(back, Qt::Key_Return);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(mainWindow.isVisible());
}

}  // namespace
}  // namespace vm
