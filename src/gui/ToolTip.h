#pragma once
// Hints that stay whole on the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QWidget;

namespace vm {

// Where a hint of the given size goes when the pointer is at `at`: just below
// the pointer, moved left or up as far as it takes to stay inside `keepIn`
// (the window's frame within the screen). A hint larger than keepIn keeps its
// top left corner inside it.
QPoint HintTopLeft(const QPoint& at, const QSize& hint, const QRect& keepIn);

// Shows the control's tool tip as a hint no wider than the control, wrapped at
// word boundaries by the label itself: its text is the tool tip exactly, with
// no line break put in, and it is placed to stay on the window and the screen.
void WrapToolTipToWidth(QWidget* control);

// The hint that control shows now, or null while none shows.
QLabel* ShownHint(QWidget* control);

}  // namespace vm
