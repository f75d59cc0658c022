#include "gui/Layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vm {

void Place(QWidget* control, int left, int top, int width, int height) {
  control->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
}

void MakeFixedWindow(QWidget* window, int clientWidth, int clientHeight) {
  window->setFixedSize(Twips(clientWidth), Twips(clientHeight));
  window->setWindowFlags((window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) &
                         ~Qt::WindowMaximizeButtonHint);
}

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

static QFont Arial(double points) {
  QFont font(QStringLiteral("Arial"));
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

QFont WindowFont() { return Arial(9); }
QFont ButtonFont() { return Arial(11.25); }

}  // namespace vm
