// The program's boxes and hints: its icon, captions and texts shown whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QToolTip>

#include "gui/Appearance.h"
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

// The hint goes below the pointer and moves left or up only as far as it must
// to stay inside the area; one larger than the area keeps its top left there.
TEST(HintTopLeft, StaysInsideTheAreaNextToThePointer) {
  const QRect window(100, 50, 540, 340);  // x 100..639, y 50..389
  struct Case {
    QPoint at;
    QSize hint;
    QPoint topLeft;
  };
  const Case cases[] = {
      {{150, 80}, {200, 40}, {150, 80}},    // room enough: just where it points
      {{600, 80}, {520, 40}, {120, 80}},    // runs past the right edge: moved left
      {{600, 380}, {200, 40}, {440, 350}},  // past the bottom right: moved up and left
      {{90, 40}, {100, 20}, {100, 50}},     // before the window: moved in
      {{300, 80}, {700, 40}, {100, 80}},    // wider than the window: its left edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HintTopLeft(c.at, c.hint, window), c.topLeft) << c.at.x() << "," << c.at.y();
    if (c.hint.width() <= window.width()) {
      EXPECT_TRUE(window.contains(QRect(c.topLeft, c.hint))) << c.at.x() << "," << c.at.y();
    }
  }
}

// Without an icon the text sits as far from the left edge as from the right;
// every box takes the skin's look, owned by a window or not (the error box).
TEST_F(BoxesTest, BoxesWithoutIconHaveEvenMarginsAndEveryBoxTheSkin) {
  const QString skin = SkinStyleSheet();
  ASSERT_TRUE(skin.contains(QStringLiteral("QPushButton:focus")));
  for (const QString& text : {QStringLiteral("Questions? Please contact Team Kelvarin at ") +
                                  kContactPage,
                              QStringLiteral("No files added.")}) {
    QMessageBox box(QMessageBox::NoIcon, kProductName, text, QMessageBox::Ok);
    DressMessageBox(box, text, kProductName);
    box.show();
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    const int left = label->x();
    const int right = box.width() - (label->geometry().right() + 1);
    EXPECT_LE(std::abs(left - right), 4) << "left " << left << " right " << right;
    EXPECT_EQ(box.styleSheet(), skin);
    box.hide();
  }
  QMessageBox errorBox(QMessageBox::Warning, QStringLiteral("Application Error"),
                       QStringLiteral("Type mismatch"), QMessageBox::Ok);
  DressMessageBox(errorBox, errorBox.text(), errorBox.windowTitle());
  EXPECT_EQ(errorBox.styleSheet(), skin);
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
