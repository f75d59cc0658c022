/*
 * Checks how error reports are built and shown. ErrorBoxText joins the description, the tag with
 * its line number and a closing request. ShowErrorBox hands that text to the Ui as a warning with
 * an OK button and a fixed caption. Steps runs labelled steps, reports anything a step throws
 * under that step's label, and then goes on. Each test opens a ScriptedUiScope first, so boxes are
 * recorded in ui->messages and not shown.
 */
#include <gtest/gtest.h>

#include "shell/ErrorBox.h"
#include "shell/Failure.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

const QString kTag = QStringLiteral("in Tessary2021/08/31.Form2.Form_Load ");

TEST(ErrorBox, TextIsLaidOutToTheByte) {
  // The tag's own trailing space is what separates it from "at line". A CR LF comes between
  // description and tag, and two bare CRs come after the number.
  EXPECT_EQ(ErrorBoxText(kTag, QStringLiteral("Type mismatch"), 118),
            QStringLiteral("Type mismatch\r\nin Tessary2021/08/31.Form2.Form_Load at line 118\r\r"
                           "Please email screenshot of this message to support@kelvarin.example"));
  // An empty description starts the message with the line break.
  EXPECT_TRUE(ErrorBoxText(kTag, QString(), 100).startsWith(QStringLiteral("\r\nin Tessary")));
}

TEST(ErrorBox, ShowsWarningWithOkAndFixedTitle) {
  test::ScriptedUiScope ui;
  ShowErrorBox(kTag, QStringLiteral("boom"), 7);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Application Error"));
  EXPECT_EQ(ui->messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(ui->messages[0].icon, Icon::Warning);
}

// A Failure and a std::runtime_error are both caught, and each is reported under its own label,
// 102 and 104. The step at 106 still runs, so a failure ends only its own step.
TEST(Steps, FailuresAreReportedInOrderAndTheProcedureGoesOn) {
  test::ScriptedUiScope ui;
  Steps steps(kTag);
  std::vector<int> ran;
  steps.Run(100, [&] { ran.push_back(100); });
  steps.Run(102, [&] { throw Failure(QStringLiteral("first")); });
  steps.Run(104, [&] { throw std::runtime_error("second"); });
  steps.Run(106, [&] { ran.push_back(106); });
  EXPECT_EQ(ran, (std::vector<int>{100, 106}));
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[0].text, ErrorBoxText(kTag, QStringLiteral("first"), 102));
  EXPECT_EQ(ui->messages[1].text, ErrorBoxText(kTag, QStringLiteral("second"), 104));
}

// A condition that throws is reported once and counts as true, so the code goes on inside its
// branch. A plain false adds no box, which is why the count stays at one.
TEST(Steps, AFailingConditionGoesOnInsideItsBranch) {
  test::ScriptedUiScope ui;
  Steps steps(kTag);
  EXPECT_TRUE(steps.Test(104, []() -> bool { throw Failure(QStringLiteral("x")); }));
  EXPECT_FALSE(steps.Test(106, [] { return false; }));
  EXPECT_EQ(ui->messages.size(), 1u);
}

TEST(Steps, AFailureBeforeTheFirstLabelReportsZero) {
  test::ScriptedUiScope ui;
  Steps steps(kTag);
  steps.Fail(QStringLiteral("early"));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("Form_Load at line 0\r\r")));
}

}  // namespace
}  // namespace vm
