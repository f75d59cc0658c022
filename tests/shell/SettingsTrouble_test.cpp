// A store that cannot be read or written: one box says why, and nothing fails.
#include <gtest/gtest.h>

#include "engines/EngineChoice.h"
#include "shell/AppTitle.h"
#include "shell/Settings.h"
#include "support/BrokenSettings.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

using test::StoreFault;

struct TroubleCase {
  StoreFault fault;
  const char* why;  // what the box must say about the cause
};

void PrintTo(const TroubleCase& c, std::ostream* out) { *out << test::NameOf(c.fault); }

class SettingsTroubleTest : public ::testing::TestWithParam<TroubleCase> {
 protected:
  test::ScriptedUiScope ui;
};

TEST_P(SettingsTroubleTest, NothingFailsOneBoxSaysWhyAndTheRunKeepsWhatWasChosen) {
  test::BrokenSettingsScope store(GetParam().fault);
  if (!store.skipReason().isEmpty()) GTEST_SKIP() << store.skipReason().toStdString();
  SetAppTitle();

  for (const char* typed : {"B", "Bu", "Budget"})
    EXPECT_NO_THROW(WriteSetting(QStringLiteral("Text1"), QString::fromUtf8(typed)));
  EXPECT_NO_THROW(WriteBoolSetting(QStringLiteral("Option3"), true));
  EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QString()), QStringLiteral("Budget"));
  EXPECT_TRUE(ReadBoolSetting(QStringLiteral("Option3"), false));
  EXPECT_EQ(ReadSetting(QStringLiteral("Option2"), QStringLiteral("1")), QStringLiteral("1"));
  // What the store holds still reads after writes failed, where it can be read.
  EXPECT_EQ(ReadSetting(QStringLiteral("Text7"), QString()),
            store.StaysReadable() ? QStringLiteral("stored keywords") : QString());

  // What the store held is left as it was.
  const QByteArray stored = store.StoredBytes();
  if (!stored.isEmpty()) {
    EXPECT_EQ(stored, test::kStored);
  }

  ASSERT_EQ(ui->messages.size(), 1u);
  const auto& box = ui->messages[0];
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("Your choices cannot be saved: ")))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QString::fromUtf8(GetParam().why))) << box.text.toStdString();
  EXPECT_EQ(box.caption, AppTitle());
  EXPECT_EQ(box.buttons, Buttons::Ok);
  EXPECT_EQ(box.icon, Icon::Warning);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFault, SettingsTroubleTest,
    ::testing::Values(
        TroubleCase{StoreFault::FolderIsAFile, "is a file"},
        TroubleCase{StoreFault::FileIsAFolder, "is a folder, not a file"},
        TroubleCase{StoreFault::FileReadOnly, "cannot be written (permission denied)"},
        TroubleCase{StoreFault::FolderReadOnly, "cannot be written (permission denied)"},
        TroubleCase{StoreFault::FileUnreadable, "cannot be read (permission denied)"},
        TroubleCase{StoreFault::DiskFull, "is full"}));

// Reading the engine choice from a store that cannot be read gives the default
// engine, never a failure that start-up would take for a missing office.
class UnreadableStoreTest : public ::testing::TestWithParam<TroubleCase> {
 protected:
  test::EnvironmentVariableScope noEngineChoice{"VELLUMARK_ENGINE", std::nullopt};
  test::ScriptedUiScope ui;
};

TEST_P(UnreadableStoreTest, FallsBackToTheDefaultEngine) {
  test::BrokenSettingsScope store(GetParam().fault);
  if (!store.skipReason().isEmpty()) GTEST_SKIP() << store.skipReason().toStdString();
  engine::EngineKind kind = engine::EngineKind::Builtin;
  EXPECT_NO_THROW(kind = engines::ChosenEngineKind());
  EXPECT_EQ(kind, engine::EngineKind::Auto);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.contains(QString::fromUtf8(GetParam().why)))
      << ui->messages[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(ReadFaults, UnreadableStoreTest,
                         ::testing::Values(TroubleCase{StoreFault::FileIsAFolder, "is a folder"},
                                           TroubleCase{StoreFault::FileUnreadable,
                                                       "cannot be read (permission denied)"}));

}  // namespace
}  // namespace vm
