// The program's boxes and hints: its icon, captions and texts shown whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QToolTip>

#include "gui/Layout.h"
#include "gui/MessageBoxLook.h"
#include "gui/ProgramIcon.h"
#include "gui/ToolTip.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/FileTests.h"
#include "support/Scopes.h"

namespace vm {
namespace {

class BoxesTest : public ::testing::Test {
 protected:
  test::ProgramFolderScope programFolder{QStringLiteral(VELLUMARK_SOURCE_DIR "/resources")};
};

TEST_F(BoxesTest, EveryBoxCarriesTheIconAndShowsCaptionAndLinesWhole) {
  const std::pair<QString, QString> boxes[] = {
      {QStringLiteral("No files added."), kProductName},
      {QStringLiteral("Questions? Please contact Team Kelvarin at ") + kContactPage, kProductName},
      {ErrorBoxText(QStringLiteral("in Tessary2021/08/31.Form1.PushButton4_Click "),
                    QStringLiteral("Invalid argument"), 112),
       QStringLiteral("Application Error")},
  };
  const QList<QSize> iconSizes = ProgramIcon().availableSizes();
  ASSERT_FALSE(iconSizes.isEmpty());
  for (const auto& [text, caption] : boxes) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    DressMessageBox(box, text, caption);
    box.show();  // lays the box out; never run modally here
    EXPECT_EQ(box.text(), text);
    EXPECT_EQ(box.windowTitle(), caption);
    EXPECT_EQ(box.windowIcon().availableSizes(), iconSizes) << text.toStdString();
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    const QFontMetrics metrics(label->font());
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
      EXPECT_GE(label->width(), metrics.horizontalAdvance(line)) << line.toStdString();
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Room for the caption beside a title bar's icon and buttons.
    EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(caption) + 150)
        << text.toStdString();
    box.hide();
  }
}

TEST(WrapAtWords, BreaksAtBlanksWithinTheWidthAndKeepsEveryWord) {
  const QFontMetrics metrics(QToolTip::font());
  const QString hint = QStringLiteral(
      "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
      "window to reveal full names.");
  const QString longWord = QStringLiteral("https://www.kelvarin.example/a/very/long/address");
  struct Case {
    QString text;
    int width;
    int lines;  // 0: more than one
  };
  const Case cases[] = {
      {hint, 504, 0},
      {hint, 100000, 1},
      {QStringLiteral("one"), 1, 1},
      {QStringLiteral("a ") + longWord + QStringLiteral(" b"),
       metrics.horizontalAdvance(longWord) - 1, 3},
  };
  for (const Case& c : cases) {
    const QString wrapped = WrapAtWords(c.text, metrics, c.width);
    const QStringList lines = wrapped.split(QLatin1Char('\n'));
    if (c.lines == 0)
      EXPECT_GT(lines.size(), 1) << wrapped.toStdString();
    else
      EXPECT_EQ(lines.size(), c.lines) << wrapped.toStdString();
    EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
    for (const QString& line : lines) {
      if (line.contains(QLatin1Char(' '))) {
        EXPECT_LE(metrics.horizontalAdvance(line), c.width) << line.toStdString();
      }
    }
  }
}

TEST(CentredFrameTopLeft, CentresTheWholeFrameInTheFreeArea) {
  // A window of 536 by 319 with a title bar of 20 and borders of 1.
  const QSize frame(538, 340);
  for (const QRect& available : {QRect(0, 0, 1280, 1024), QRect(0, 24, 1920, 1056)}) {
    const QRect placed(CentredFrameTopLeft(available, frame), frame);
    EXPECT_LE(std::abs(placed.center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(placed.center().y() - available.center().y()), 1);
  }
}

}  // namespace
}  // namespace vm
