#include "gui/MessageBoxLook.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "gui/ProgramIcon.h"

namespace vm {
namespace {

// What a window manager's title bar needs beside the caption: the window's
// icon and its buttons. Qt allows 50 pixels, which cuts a short caption.
constexpr int kTitleBarExtras = 150;
// The box's icon, margins and spacing beside its text.
constexpr int kTextExtras = 120;

// The widest line of the text, in the box's font; lines are split as the box
// shows them.
int WidestLine(const QMessageBox& box, const QString& text) {
  const QFontMetrics metrics(box.font());
  int widest = 0;
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// Qt wraps a message wider than half the screen, also inside a web address, and
// sizes the box by its caption with too little room for a title bar. The text's
// lines are kept whole as far as the screen allows, and the box is made wide
// enough for its caption.
void FitToTextAndCaption(QMessageBox& box, const QString& text, const QString& caption) {
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  // The widest box Qt lays out without breaking words apart.
  const int widest = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
    label->setMinimumWidth(std::min(WidestLine(box, text), widest - kTextExtras));
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const int captionWidth =
      std::min(QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarExtras, widest);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void DressMessageBox(QMessageBox& box, const QString& text, const QString& caption) {
  box.setWindowIcon(ProgramIcon());
  FitToTextAndCaption(box, text, caption);
}

}  // namespace vm
