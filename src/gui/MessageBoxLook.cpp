#include "gui/MessageBoxLook.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "gui/Appearance.h"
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

// Without an icon Qt still indents the text as if one stood before it (an
// indent and a column's spacing), which leaves the left margin much wider than
// the right: the indent goes and the text takes the icon's column too.
void EvenMarginsWithoutIcon(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!grid || !label || box.icon() != QMessageBox::NoIcon) return;
  for (int i = grid->count() - 1; i >= 0; --i) {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
    if (grid->itemAt(i)->spacerItem() && column == 0 && columnSpan == 1) delete grid->takeAt(i);
  }
  const int at = grid->indexOf(label);
  if (at < 0) return;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
  grid->removeWidget(label);
  grid->addWidget(label, row, 0, rowSpan, column + columnSpan);
}

}  // namespace

void DressMessageBox(QMessageBox& box, const QString& text, const QString& caption) {
  box.setWindowIcon(ProgramIcon());
  // Every box looks alike, also one that belongs to no window (the error box):
  // the skin's buttons and focus ring.
  box.setStyleSheet(SkinStyleSheet());
  EvenMarginsWithoutIcon(box);
  FitToTextAndCaption(box, text, caption);
}

}  // namespace vm
