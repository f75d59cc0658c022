/*
 * Builds fixed-size windows from designs measured in twips, converting each position and size to
 * pixels with Twips. A window is set up first (font, white face, fixed size), then its push
 * buttons are placed, and CentreOnScreen positions it. A window not yet shown is centred once more
 * by a helper object that watches its events until the window manager has framed it.
 * OrderControlsAsRead then fixes the order in which a container holds its controls.
 */
#include "gui/Layout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace vm {

void Place(QWidget* control, int left, int top, int width, int height) {
  // Twips rounds to the nearest pixel: 7 twips give 0 pixels and 8 give 1.
  control->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
}

void Place(QWidget* control, const TwipsRect& at) {
  Place(control, at.left, at.top, at.width, at.height);
}

void SetUpDesignedWindow(QWidget* window, const char* objectName, int clientWidth,
                         int clientHeight) {
  window->setObjectName(QLatin1String(objectName));
  window->setFont(WindowFont());
  window->setAutoFillBackground(true);
  // The white face shows only because auto-fill is switched on above.
  QPalette white = window->palette();
  white.setColor(QPalette::Window, Qt::white);
  window->setPalette(white);
  MakeFixedWindow(window, clientWidth, clientHeight);
}

QPushButton* AddPushButton(QWidget* parent, const char* objectName, const char* caption,
                           const TwipsRect& at) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QLatin1String(objectName));
  button->setFont(ButtonFont());
  button->setAutoDefault(true);  // Enter presses the button that has the focus
  Place(button, at);
  return button;
}

void MakeFixedWindow(QWidget* window, int clientWidth, int clientHeight) {
  window->setFixedSize(Twips(clientWidth), Twips(clientHeight));
  // Leaving out the maximise button together with the fixed size keeps the designed layout from
  // being stretched.
  window->setWindowFlags((window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) &
                         ~Qt::WindowMaximizeButtonHint);
}

namespace {

void CentreNow(QWidget* window) {
  // A window not yet on a screen falls back to the primary one; with no screen at all it stays
  // where it is.
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  window->move(CentredFrameTopLeft(screen->availableGeometry(), window->frameGeometry().size()));
}

// Before a window is shown the window manager has not framed it, so its frame
// is taken as the bare window and it would sit half a title bar too low.
// Once the frame is known (or the user acts first) it is centred again, once.
class FrameCentring final : public QObject {
 public:
  // As a child of the window it is deleted together with the window, even if the frame never
  // becomes known.
  explicit FrameCentring(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      // Once the user clicks or types, the window is left where it is rather than being moved
      // under them.
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
        Done();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Expose:
      case QEvent::WindowActivate:
      case QEvent::UpdateRequest:
        if (FrameKnown()) {
          CentreNow(window_);
          Done();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool FrameKnown() const {
    const QWindow* handle = window_->windowHandle();
    // Zero frame margins mean the window manager has not framed the window yet.
    return window_->isVisible() && handle && !handle->frameMargins().isNull();
  }
  void Done() {
    window_->removeEventFilter(this);
    // deleteLater, because the object is still inside its own eventFilter call.
    deleteLater();
  }

  QWidget* window_;
};

}  // namespace

QPoint CentredFrameTopLeft(const QRect& available, const QSize& frame) {
  // For a free area of 1920 by 1040 at the origin and an 800 by 600 frame, the top left comes out
  // at 560, 220.
  QRect placed(QPoint(0, 0), frame);
  placed.moveCenter(available.center());
  return placed.topLeft();
}

void CentreOnScreen(QWidget* window) {
  CentreNow(window);
  // A window that is already visible is already framed, so the first centring is final.
  if (!window->isVisible()) new FrameCentring(window);
}

static QFont Arial(double points) {
  QFont font(QStringLiteral("Arial"));
  // The second family is used where Arial is not installed.
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

QFont WindowFont() { return Arial(9); }
QFont ButtonFont() { return Arial(11.25); }

void OrderControlsAsRead(QWidget* container) {
  QList<QWidget*> controls = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Dialogs parented to the container are windows of their own and keep their place.
  controls.removeIf([](const QWidget* control) { return control->isWindow(); });
  // The stable sort keeps creation order for controls at the same position; the row comes first,
  // then the column.
  std::ranges::stable_sort(controls, [](const QWidget* a, const QWidget* b) {
    return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
  });
  // Raising one moves it to the end of the container's list; none overlap, so
  // nothing changes on the screen.
  for (QWidget* control : controls) control->raise();
}

}  // namespace vm
