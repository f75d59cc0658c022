#pragma once
// Window layouts are designed in twips: 15 twips make one pixel at 96 dpi.
#include <QFont>

class QWidget;

namespace vm {

constexpr int Twips(int twips) { return (twips + 7) / 15; }

// Places a control at its designed position and size, given in twips.
void Place(QWidget* control, int left, int top, int width, int height);
// A window that cannot be resized or maximised, with a client area given in twips.
void MakeFixedWindow(QWidget* window, int clientWidth, int clientHeight);
void CentreOnScreen(QWidget* window);

// Arial bold 9 pt (Liberation Sans on Linux): the window font.
QFont WindowFont();
// Arial bold 11.25 pt: the push buttons' font.
QFont ButtonFont();

}  // namespace vm
