/*
 * Checks the settings store. ReadSetting and WriteSetting keep texts under a section of an INI
 * file that only its owner can read. A read after another QSettings changed the file returns the
 * new value. Booleans are written as "True" or "False" and read back through TextToBool, which
 * takes those words in any case and numbers too. The fixture clears the store before and after
 * each test, so no value carries over.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "shell/Failure.h"
#include "shell/Settings.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ClearSettings(); }
  void TearDown() override { test::ClearSettings(); }
};

TEST_F(SettingsTest, RoundTripsTextsAndReturnsDefaultsAsText) {
  EXPECT_EQ(ReadSetting(QStringLiteral("LastFolder"), QString()), QString());
  EXPECT_EQ(ReadSetting(QStringLiteral("Option2"), QStringLiteral("1")), QStringLiteral("1"));
  // A non-ASCII letter, separators, quotes, a tab and brackets are characters an INI file treats
  // specially, and they must come back unchanged.
  const QString text = QStringLiteral("Zürich; a=b, \"quoted\"\ttab [x]");
  WriteSetting(QStringLiteral("Text1"), text);
  EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QStringLiteral("default")), text);
  // A stored empty text is not the default.
  WriteSetting(QStringLiteral("Text13"), QString());
  // The default is returned only for an absent key; a stored empty text wins over it.
  EXPECT_EQ(ReadSetting(QStringLiteral("Text13"), QStringLiteral("/home/x/Desktop/")), QString());
}

TEST_F(SettingsTest, LivesInTheKelvarinStoreSectionVellumarkReadableByTheUserOnly) {
  WriteSetting(QStringLiteral("LastFolder"), QStringLiteral("/data"));
  const QString file = SettingsFilePath();
  EXPECT_TRUE(file.endsWith(QStringLiteral("Kelvarin/Kelvarin.ini"))) << file.toStdString();
  // Only the group and other read bits are checked; the owner's bits are not asserted here.
  EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  QSettings raw(file, QSettings::IniFormat);
  EXPECT_EQ(raw.value(QStringLiteral("Vellumark/LastFolder")).toString(), QStringLiteral("/data"));
}

TEST_F(SettingsTest, EveryReadSeesWhatAnotherCopyWrote) {
  WriteSetting(QStringLiteral("Text2"), QStringLiteral("mine"));
  {
    // The other QSettings is destroyed at the closing brace, which writes its change to the file
    // before the next read.
    QSettings other(SettingsFilePath(), QSettings::IniFormat);
    other.setValue(QStringLiteral("Vellumark/Text2"), QStringLiteral("theirs"));
  }
  EXPECT_EQ(ReadSetting(QStringLiteral("Text2"), QString()), QStringLiteral("theirs"));
}

TEST(BooleanSettings, AcceptWordsInAnyCaseAndNumbers) {
  const std::pair<const char*, bool> cases[] = {
      {"True", true}, {"false", false}, {"TRUE", true}, {"fAlSe", false}, {"1", true},
      {"0", false},   {"-1", true},     {"2.5", true},  {"0.0", false}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(TextToBool(QString::fromLatin1(text)), expected) << text;
  EXPECT_EQ(BoolText(true), QStringLiteral("True"));
  EXPECT_EQ(BoolText(false), QStringLiteral("False"));
  // An empty text, a cut-off word and a number followed by letters all throw Failure instead of
  // giving false.
  for (const char* bad : {"yes", "", "Tru", "1x"})
    EXPECT_THROW(TextToBool(QString::fromLatin1(bad)), Failure) << bad;
}

TEST_F(SettingsTest, AbsentBooleansReadThroughTheirNumericDefaults) {
  // With the key absent, the default given is what comes back.
  EXPECT_TRUE(ReadBoolSetting(QStringLiteral("Option2"), true));
  EXPECT_FALSE(ReadBoolSetting(QStringLiteral("Option1"), false));
  WriteBoolSetting(QStringLiteral("Option1"), true);
  // WriteBoolSetting stores the word "True", readable as text as well.
  EXPECT_EQ(ReadSetting(QStringLiteral("Option1"), QString()), QStringLiteral("True"));
  EXPECT_TRUE(ReadBoolSetting(QStringLiteral("Option1"), false));
}

}  // namespace
}  // namespace vm
