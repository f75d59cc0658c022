/*
 * Tests CheckOfficeInstalled against a scripted UI. An engine whose Start succeeds leaves the UI
 * untouched. One whose Start throws OfficeMissing makes it show one Yes/No message, open the
 * download page only on Yes, and return false either way. StartingEngine counts each Start in the
 * fixture's `starts`, and ScriptedUiScope records the messages and opened URLs and hands out the
 * queued answers.
 */
#include "engines/IsInstalled.h"

#include <gtest/gtest.h>

#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "support/EngineScope.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

// The exact text, CR LF pairs and the lone "\r\r" included, that both the dialog and
// OfficeMissingText must match character for character.
const QString kMessage = QStringLiteral(
    "Error 214878392\r\n\r\n"
    "OpenOffice is required to run this software. It is not installed on this computer.\r\r"
    "Woud you like to open this site now?\r\n\r\n"
    "(If you think this error is a mistake and you have OpenOffice installed, please email a "
    "screenshot of this error message and a screenshot of the OpenOffice 'About' window to "
    "support@kelvarin.example)");

// An engine whose start succeeds or finds no office, counting the starts.
class StartingEngine final : public engine::Engine {
 public:
  // `starts` is held by reference, so the count lands in the fixture's field and stays readable
  // after the engine is handed to an EngineScope.
  StartingEngine(bool found, int& starts) : found_(found), starts_(starts) {}
  std::unique_ptr<engine::Document> Open(const QString&) override {
    throw Failure(QStringLiteral("unused"));
  }
  // Each call is counted before the outcome is decided, so a failed start counts too; with `found`
  // false it throws OfficeMissing, the no-office case.
  void Start() override {
    ++starts_;
    if (!found_) throw engine::OfficeMissing(QStringLiteral("no office"));
  }

 private:
  bool found_;
  int& starts_;
};

class IsInstalledTest : public ::testing::Test {
 protected:
  // Sets the title before each test, so AppTitle() holds the caption the message is compared with.
  void SetUp() override { SetAppTitle(); }
  std::unique_ptr<engine::Engine> Engine(bool found) {
    return std::make_unique<StartingEngine>(found, starts);
  }
  test::ScriptedUiScope ui;
  int starts = 0;
};

TEST_F(IsInstalledTest, AnEngineThatCanWorkIsSilent) {
  test::EngineScope engine(Engine(true));
  EXPECT_TRUE(CheckOfficeInstalled());
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(ui->opened.empty());
  // One check starts the engine exactly once.
  EXPECT_EQ(starts, 1);
}

// auto and builtin show the main window without an office.
TEST_F(IsInstalledTest, TheChoicesAutoAndBuiltinNeedNoOfficeAtStartUp) {
  // With no current engine (an EngineScope of nullptr) and either choice in VELLUMARK_ENGINE, the
  // check passes and shows nothing.
  for (const char* choice : {"auto", "builtin"}) {
    test::EnvironmentVariableScope engineChoice("VELLUMARK_ENGINE", choice);
    test::EngineScope fresh(nullptr);
    EXPECT_TRUE(CheckOfficeInstalled()) << choice;
  }
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(IsInstalledTest, MissingOfficeAsksAndEndsWhateverTheAnswer) {
  test::EngineScope engine(Engine(false));
  // Both answers run on one engine: the lists are cleared each pass, and the one queued answer is
  // what the message box returns.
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
  // The same text is available outside the dialog.
  EXPECT_EQ(OfficeMissingText(), kMessage);
}

}  // namespace
}  // namespace vm
