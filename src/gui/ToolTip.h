#pragma once
// Hints that stay whole on the screen.
#include <QString>

class QFontMetrics;
class QWidget;

namespace vm {

// The text broken at blanks into lines no wider than width (a single word
// wider than that keeps a line of its own). The words stay as they are.
QString WrapAtWords(const QString& text, const QFontMetrics& metrics, int width);

// Shows the control's tool tip broken into lines no wider than the control, so
// that a long hint never runs off the window; the tool tip text itself is kept.
void WrapToolTipToWidth(QWidget* control);

}  // namespace vm
