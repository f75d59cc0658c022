#pragma once
// Window layouts are designed in twips: 15 twips make one pixel at 96 dpi.
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPushButton;
class QWidget;

namespace vm {

constexpr int Twips(int twips) { return (twips + 7) / 15; }

// A control's designed position and size in twips, inside its container.
struct TwipsRect {
  int left, top, width, height;
};

// Places a control at its designed position and size, given in twips.
void Place(QWidget* control, int left, int top, int width, int height);
void Place(QWidget* control, const TwipsRect& at);
// A window that cannot be resized or maximised, with a client area given in twips.
void MakeFixedWindow(QWidget* window, int clientWidth, int clientHeight);
// The top left corner that centres a window's frame (title bar and borders
// included) in the screen's free area.
QPoint CentredFrameTopLeft(const QRect& available, const QSize& frame);
// Centres the window by its frame now, and once more when a window manager has
// framed it: the frame's size is known only then.
void CentreOnScreen(QWidget* window);

// Puts the container's controls in reading order, top to bottom and left to
// right along a row: screen readers read a container's controls in the order
// it holds them, which is otherwise the order they were made in.
void OrderControlsAsRead(QWidget* container);

// Arial bold 9 pt (Liberation Sans on Linux): the window font.
QFont WindowFont();
// Arial bold 11.25 pt: the push buttons' font.
QFont ButtonFont();

// A window as designed: its objectName, white, the window font, and a fixed
// client area given in twips.
void SetUpDesignedWindow(QWidget* window, const char* objectName, int clientWidth,
                         int clientHeight);
// A push button in the button font, at its designed place.
QPushButton* AddPushButton(QWidget* parent, const char* objectName, const char* caption,
                           const TwipsRect& at);

}  // namespace vm
