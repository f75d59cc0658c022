// The property window with a store that fails, and with texts longer than a
// line edit takes by default.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/FileList.h"
#include "engine/OutputPath.h"
#include "shell/Settings.h"
#include "support/BrokenSettings.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"
#include "update/RecordingEngine.h"
#include "update/PropertyWindow.h"

namespace vm {
namespace {

using test::StoreFault;

// QObject::findChild returns null when no radio button has this object name, and the tests use the
// result without checking it.
QRadioButton* Option(PropertyWindow& propertyWindow, const char* name) {
  return propertyWindow.findChild<QRadioButton*>(QLatin1String(name));
}
QLineEdit* Box(PropertyWindow& propertyWindow, const char* name) {
  return propertyWindow.findChild<QLineEdit*>(QLatin1String(name));
}

// Runs under each kind of settings-store fault. ui records the message boxes instead of showing
// them, and engine records, per output path, the properties the run saved.
class PropertyWindowBrokenStoreTest : public ::testing::TestWithParam<StoreFault> {
 protected:
  test::ScriptedUiScope ui;
  test::RecordingEngineScope engine;
  FileList files;
  QWidget mainWindow;
};

TEST_P(PropertyWindowBrokenStoreTest, TypingAndClicksWorkWithOneBoxAndTheRunUsesWhatIsOnScreen) {
  // Some faults cannot be set up in every environment; then the scope gives a reason and the test
  // is skipped.
  test::BrokenSettingsScope store(GetParam());
  if (!store.skipReason().isEmpty()) GTEST_SKIP() << store.skipReason().toStdString();
  QTemporaryDir out;
  // A .ots template is used so that the saved file, Budget.ods, has a different name from its
  // source.
  const QString source = out.filePath(QStringLiteral("Budget.ots"));
  test::WriteFile(source, "a template");
  files.AppendFile(source);

  PropertyWindow propertyWindow(files, &mainWindow);
  propertyWindow.load();
  // Typing into Text2 selects Subject's "Change to:", just as typing a title selects the Title
  // group's "Change to:".
  QTest::keyClicks(Box(propertyWindow, "Text2"), QStringLiteral("Quarterly"));
  QTest::keyClicks(Box(propertyWindow, "Text8"), QStringLiteral("checked"));
  // Option1 picks "Use filename as title", so the saved title is the source's whole file name,
  // "Budget.ots".
  QTest::mouseClick(Option(propertyWindow, "Option1"), Qt::LeftButton);
  // Typing into Text8 had selected Comments' "Change to:"; this click undoes that while the typed
  // text stays in the box.
  QTest::mouseClick(Option(propertyWindow, "Option16"),
                    Qt::LeftButton);  // Comments back to "Do not change"
  // The output folder is the source's own folder, given in native separators with a trailing one.
  Box(propertyWindow, "Text13")->setText(QDir::toNativeSeparators(out.path()) + QDir::separator());

  // Loading restored what the store holds, where it can be read.
  EXPECT_EQ(propertyWindow.Text(Property::Keywords),
            store.StaysReadable() ? QStringLiteral("stored keywords") : QString());
  // Every choice reads back from the window even when the store cannot hold it, because the run
  // takes its values from the screen.
  EXPECT_TRUE(propertyWindow.UseFileNameAsTitle());
  EXPECT_TRUE(propertyWindow.ChangeTo(Property::Subject));
  EXPECT_FALSE(propertyWindow.ChangeTo(Property::Comments));
  EXPECT_EQ(propertyWindow.Text(Property::Subject), QStringLiteral("Quarterly"));
  EXPECT_EQ(propertyWindow.Text(Property::Comments), QStringLiteral("checked"));

  // The run turns "Budget.ots" into "Budget.ods" in the same folder, and the recorder files the
  // saved properties under that path.
  propertyWindow.onStartClicked();
  const auto& saved = engine.files.saved[out.filePath(QStringLiteral("Budget.ods"))];
  EXPECT_EQ(saved.at(QStringLiteral("Title")), QStringLiteral("Budget.ots"));
  EXPECT_EQ(saved.at(QStringLiteral("Subject")), QStringLiteral("Quarterly"));
  // Comments were left unchanged, so the description saved is the template's own, which is empty.
  EXPECT_EQ(saved.at(QStringLiteral("Description")), QString());  // the document's own, empty

  // The store fails on every write, yet only one message is shown for it, and the run still ends
  // with "Done.".
  ASSERT_EQ(ui->messages.size(), 2u);  // the store's one box, then "Done."
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Your choices cannot be saved: ")));
  EXPECT_EQ(ui->messages[1].text, QStringLiteral("Done."));
}

INSTANTIATE_TEST_SUITE_P(EveryFault, PropertyWindowBrokenStoreTest,
                         ::testing::Values(StoreFault::FolderIsAFile, StoreFault::FileIsAFolder,
                                           StoreFault::FileReadOnly, StoreFault::FolderReadOnly,
                                           StoreFault::FileUnreadable, StoreFault::DiskFull),
                         [](const auto& info) {
                           // gtest parameter names allow only letters, digits and underscores, so
                           // the spaces in each fault's name are removed.
                           QString name = QString::fromUtf8(test::NameOf(info.param));
                           name.remove(QLatin1Char(' '));
                           return name.toStdString();
                         });

// The store is cleared before and after each test, so only what the test itself writes is there to
// be read back.
class PropertyWindowLongTextTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
  test::ScriptedUiScope ui;
  FileList files;
  QWidget mainWindow;
};

// QLineEdit's default maxLength is 32767; the Keywords text sits exactly at that number and the
// other texts go past it.
TEST_F(PropertyWindowLongTextTest, TextsLongerThanALineEditsDefaultAreKeptWholeAndComeBackWhole) {
  // A 1 MiB title, and each other box just past the old limit of 32767.
  const std::tuple<const char*, Property, qsizetype> boxes[] = {
      {"Text1", Property::Title, 1024 * 1024},
      {"Text2", Property::Subject, 32768},
      {"Text7", Property::Keywords, 32767},
      {"Text8", Property::Comments, 40000}};
  // Not one character repeated: a cut anywhere shows.
  const auto textOf = [](qsizetype length) {
    // Appends counts each followed by 'é' ("0é1é2é…") until the text is long enough, then cuts it
    // to length; length 5 gives "0é1é2".
    QString text;
    // The numbers grow as the text does, so no stretch of it repeats and a cut at any point
    // changes the text.
    for (qsizetype i = 0; text.size() < length; ++i) text += QString::number(i) + QChar(0x00E9);
    text.truncate(length);
    return text;
  };
  {
    // The first window is scoped so that it is destroyed, and all its writes are finished, before
    // the second one loads.
    PropertyWindow propertyWindow(files, &mainWindow);
    propertyWindow.load();
    for (const auto& [name, property, length] : boxes) {
      Box(propertyWindow, name)->setText(textOf(length));
      EXPECT_EQ(propertyWindow.Text(property), textOf(length)) << name;
    }
  }
  PropertyWindow reloaded(files, &mainWindow);
  // Loading reads each text and stores it again, so a limit applied anywhere on the way would
  // shorten what the store holds.
  reloaded.load();  // loading writes each text back: it must not cut it
  for (const auto& [name, property, length] : boxes) {
    EXPECT_EQ(reloaded.Text(property), textOf(length)) << name;
    // Each text is stored under the object name of its box.
    EXPECT_EQ(ReadSetting(QString::fromUtf8(name), QString()), textOf(length)) << name;
  }
  // No message means no write failed on the long texts.
  EXPECT_TRUE(ui->messages.empty());
}

}  // namespace
}  // namespace vm
