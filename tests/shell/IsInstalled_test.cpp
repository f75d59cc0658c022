/*
 * Checks the start-up test for the office suite. CheckOfficeInstalled asks the current bridge for
 * a service manager and returns true silently when it gets one. Otherwise it shows one Yes/No
 * question captioned with the app title, opens the download page only on Yes, and returns false
 * either way. The fixture sets the app title in SetUp and swaps in a scripted Ui and a fake bridge
 * for each test.
 */
#include "shell/IsInstalled.h"

#include <gtest/gtest.h>

#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "support/ScriptedUi.h"
#include "update/FakeBridge.h"

namespace vm {
namespace {

// The message is compared to the byte, with CR LF pairs in some places and bare CRs in others,
// both with the shown box and with OfficeMissingText.
const QString kMessage = QStringLiteral(
    "Error 214878392\r\n\r\n"
    "OpenOffice is required to run this software. It is not installed on this computer.\r\r"
    "Woud you like to open this site now?\r\n\r\n"
    "(If you think this error is a mistake and you have OpenOffice installed, please email a "
    "screenshot of this error message and a screenshot of the OpenOffice 'About' window to "
    "support@kelvarin.example)");

class IsInstalledTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAppTitle(); }
  test::ScriptedUiScope ui;
  test::FakeBridgeScope bridge;
};

TEST_F(IsInstalledTest, ReachableOfficeIsSilent) {
  EXPECT_TRUE(CheckOfficeInstalled());
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(ui->opened.empty());
  // A successful check asks the bridge for exactly one service manager.
  EXPECT_EQ(bridge.office.serviceManagers, 1);
}

TEST_F(IsInstalledTest, MissingOfficeAsksAndEndsWhateverTheAnswer) {
  bridge.office.reachable = false;
  // The same fake Ui serves both answers, so its record is cleared and one scripted answer queued
  // on each pass. Without the clear, the size checks would count the earlier box.
  for (const Answer answer : {Answer::No, Answer::Yes}) {
    ui->messages.clear();
    ui->opened.clear();
    ui->answers = {answer};
    EXPECT_FALSE(CheckOfficeInstalled());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, kMessage);
    EXPECT_EQ(ui->messages[0].caption, AppTitle());
    EXPECT_EQ(ui->messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ui->messages[0].icon, Icon::None);
    if (answer == Answer::Yes) {
      ASSERT_EQ(ui->opened.size(), 1u);
      EXPECT_EQ(ui->opened[0], QUrl(kOfficeDownloadPage));
    } else {
      EXPECT_TRUE(ui->opened.empty());
    }
  }
  EXPECT_EQ(OfficeMissingText(), kMessage);
}

// A bridge that hands out nothing counts as no office.
class EmptyBridge final : public office::OfficeBridge {
 public:
  // Handing out nullptr takes the same path as an unreachable office: one question and a false
  // result.
  std::shared_ptr<office::ServiceManager> CreateServiceManager() override { return nullptr; }
  double PauseAfterSaveSeconds() const override { return 0; }
};

TEST_F(IsInstalledTest, NoServiceManagerCountsAsMissing) {
  // SetBridge returns the bridge it replaced. Putting that back leaves the fixture's fake in place
  // for its scope to tear down.
  auto previous = office::SetBridge(std::make_unique<EmptyBridge>());
  EXPECT_FALSE(CheckOfficeInstalled());
  office::SetBridge(std::move(previous));
  EXPECT_EQ(ui->messages.size(), 1u);
}

}  // namespace
}  // namespace vm
