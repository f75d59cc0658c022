/*
 * Checks WindowPointer, which sets one pointer state for a window and the controls inside it. In
 * the default state each control shows its own cursor. The arrow, hourglass and
 * custom-with-picture states cover them all with the window's cursor. A control cursor set while
 * covered is stored and appears once the cover lifts. The custom state needs a picture, set
 * directly or loaded from a cursor file. A file that cannot be read throws a Failure and leaves no
 * picture. The last two tests check the hot spots of the pictures in the resources folder.
 */
#include "gui/Pointer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "gui/Cursors.h"
#include "shell/Failure.h"
#include "shell/PointerPrinter.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

// Paths point into the source tree's resources folder, so the tests read the pictures the program
// uses.
QString Resource(const char* name) {
  return QStringLiteral(VELLUMARK_SOURCE_DIR "/resources/") + QLatin1String(name);
}

class PointerTest : public ::testing::Test {
 protected:
  // Both controls are children of window, which deletes them. The line edit has an I-beam of its
  // own and the button has none, so the two show different sides of the state.
  PointerTest() {
    text = new QLineEdit(&window);
    button = new QPushButton(QStringLiteral("Go"), &window);
  }
  QWidget window;
  QLineEdit* text;
  QPushButton* button;
  // Declared after window, so it is built after the widget it works on and destroyed before it.
  WindowPointer pointer{&window};
};

struct StateCase {
  PointerState state;
  bool withImage;
  Qt::CursorShape overWindow;
  Qt::CursorShape overText;
};

TEST_F(PointerTest, TheWindowsStateShowsOverItsControlsToo) {
  const StateCase cases[] = {
      // In the default state each control shows its own pointer.
      {PointerState::Default, true, Qt::ArrowCursor, Qt::IBeamCursor},
      {PointerState::Arrow, true, Qt::ArrowCursor, Qt::ArrowCursor},
      {PointerState::Hourglass, true, Qt::WaitCursor, Qt::WaitCursor},
      {PointerState::Custom, true, Qt::BitmapCursor, Qt::BitmapCursor},
      // The custom state without a picture: the arrow, and the controls' own.
      {PointerState::Custom, false, Qt::ArrowCursor, Qt::IBeamCursor},
  };
  // A blank 32 by 32 picture with hot spot 11,1 is enough to give the BitmapCursor shape; its
  // contents do not matter.
  const QCursor hand(QPixmap(QSize(32, 32)), 11, 1);
  for (const StateCase& c : cases) {
    // A fresh WindowPointer per case keeps a picture set in one case from reaching the later
    // no-picture case.
    WindowPointer fresh(&window);
    if (c.withImage) fresh.SetCustomImage(hand);
    fresh.Set(c.state);
    EXPECT_EQ(fresh.state(), c.state);
    EXPECT_EQ(window.cursor().shape(), c.overWindow) << int(c.state);
    EXPECT_EQ(text->cursor().shape(), c.overText) << int(c.state);
    // The button has no cursor of its own, so it must show whatever the window shows.
    EXPECT_EQ(button->cursor().shape(), c.overWindow) << int(c.state);
    // Back to the default, every control has its own pointer again.
    fresh.Set(PointerState::Default);
    EXPECT_EQ(text->cursor().shape(), Qt::IBeamCursor) << int(c.state);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor) << int(c.state);
  }
}

TEST_F(PointerTest, AControlsOwnPointerWaitsUnderTheHourglass) {
  pointer.SetControlCursor(button, QCursor(Qt::SizeVerCursor));
  EXPECT_EQ(button->cursor().shape(), Qt::SizeVerCursor);
  pointer.Set(PointerState::Hourglass);
  // The hourglass covers a control's own cursor too, not only controls without one.
  EXPECT_EQ(button->cursor().shape(), Qt::WaitCursor);
  // Changed while covered: it shows once the hourglass goes.
  pointer.SetControlCursor(button, QCursor(Qt::CrossCursor));
  // The new cross is stored but not applied while the hourglass is on.
  EXPECT_EQ(button->cursor().shape(), Qt::WaitCursor);
  pointer.Set(PointerState::Custom);  // no picture: the controls show their own
  EXPECT_EQ(button->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(text->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(PointerTest, ANewPictureShowsAtOnceInTheCustomState) {
  pointer.Set(PointerState::Custom);
  EXPECT_FALSE(pointer.HasCustomImage());
  // Loading while already in the custom state applies the picture at once, with no second Set.
  pointer.LoadCustomImage(Resource("HAND-M.CUR"));
  EXPECT_TRUE(pointer.HasCustomImage());
  EXPECT_EQ(text->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(PointerTest, APictureThatCannotBeReadFails) {
  QTemporaryDir folder;
  const QString garbage = folder.filePath(QStringLiteral("HAND-M.CUR"));
  // One file has the expected name but content that is no cursor, and the other path does not
  // exist. Both must fail with the same description.
  test::WriteFile(garbage, QByteArray("not a cursor at all"));
  for (const QString& path : {garbage, folder.filePath(QStringLiteral("missing.cur"))}) {
    try {
      pointer.LoadCustomImage(path);
      ADD_FAILURE() << "loaded " << path.toStdString();
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.description(), QStringLiteral("Invalid picture"));
    }
    // A failed load leaves no picture, so the custom state would fall back to the arrow.
    EXPECT_FALSE(pointer.HasCustomImage());
  }
}

TEST(ProgramPictures, TheHandPointsWithItsFingertip) {
  const std::optional<QCursor> hand = LoadCursorFile(Resource("HAND-M.CUR"));
  ASSERT_TRUE(hand.has_value());
  const QImage picture = hand->pixmap().toImage();
  ASSERT_EQ(picture.size(), QSize(32, 32));
  const QPoint hot = hand->hotSpot();
  ASSERT_TRUE(picture.rect().contains(hot));
  // The hot spot is drawn, and nothing of the hand lies above it.
  EXPECT_GT(qAlpha(picture.pixel(hot)), 127);
  for (int y = 0; y < hot.y(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      EXPECT_LE(qAlpha(picture.pixel(x, y)), 127) << x << "," << y;
}

TEST(ProgramPictures, TheDragPictureActsAtItsCentre) {
  const std::optional<QCursor> drag = LoadCursorFile(Resource("drag.ico"));
  ASSERT_TRUE(drag.has_value());
  EXPECT_EQ(drag->pixmap().size(), QSize(32, 32));
  // 16,16 is the centre of the 32 by 32 picture.
  EXPECT_EQ(drag->hotSpot(), QPoint(16, 16));
}

}  // namespace
}  // namespace vm
