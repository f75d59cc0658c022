#include "gui/Appearance.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "shell/Constants.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Texts.h"

namespace vm {
namespace {

// Watches a window's push buttons, frames and background for mouse movement.
class HoverHandlers final : public QObject {
 public:
  HoverHandlers(QWidget* window, WindowPointer& pointer) : QObject(window), pointer_(pointer) {}

  void Watch(QWidget* control, PointerState state) {
    states_.insert(control, state);
    // Movement without a pressed button reaches a widget only when it asks for it.
    control->setMouseTracking(true);
    control->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseMove) return false;
    const auto found = states_.constFind(watched);
    if (found == states_.constEnd()) return false;
    // A movement that a child passed on happened over the child, not over this
    // control: a frame's text box is no part of the frame's background.
    const auto* control = static_cast<QWidget*>(watched);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (control->childAt(at) == nullptr) HoverPointer(pointer_, found.value());
    return false;
  }

 private:
  WindowPointer& pointer_;
  QHash<QObject*, PointerState> states_;
};

void SetFace(QWidget* widget, const QColor& face) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, face);
  widget->setPalette(palette);
}

}  // namespace

QColor FaceColour() { return QGuiApplication::palette().color(QPalette::Button); }

QString SkinFile() { return ProgramFile(kSkinFile); }

QString SkinStyleSheet() {
  QFile file(SkinFile());
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void ApplyMainWindowLook(QWidget* mainWindow) {
  const QString skin = SkinFile();
  // Only a file counts as the skin; a folder of that name is no skin.
  if (!QFileInfo(skin).isFile()) return;
  ApplyFaceColours(mainWindow);
  QFile file(skin);
  if (!file.open(QIODevice::ReadOnly)) throw Failure(Text::kFileAccessError);
  mainWindow->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void ApplyFaceColours(QWidget* window) {
  const QColor face = FaceColour();
  SetFace(window, face);
  window->setAutoFillBackground(true);
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (control->window() != window) continue;
    if (auto* frame = qobject_cast<QGroupBox*>(control)) {
      SetFace(frame, face);
      frame->setAutoFillBackground(true);
    } else if (qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control) ||
               qobject_cast<QLabel*>(control)) {
      // They stand on a face-coloured frame or window: drawn through, they
      // show the same face the style draws there, without a patch of their own.
      SetFace(control, face);
    }
  }
}

void HoverPointer(WindowPointer& pointer, PointerState state) {
  if (pointer.IsHourglass()) return;  // a long operation's pointer stays
  pointer.Set(state);
}

void InstallWindowLook(QWidget* window, WindowPointer& pointer) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, QGuiApplication::palette().color(QPalette::ButtonText));
    button->setPalette(palette);
  }
  // The hand over the push buttons; the arrow again only over the window
  // background or a frame, so the hand stays over a text box or an option
  // button.
  auto* handlers = new HoverHandlers(window, pointer);
  handlers->Watch(window, PointerState::Default);
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (control->window() != window) continue;
    if (qobject_cast<QPushButton*>(control))
      handlers->Watch(control, PointerState::Custom);
    else if (qobject_cast<QGroupBox*>(control))
      handlers->Watch(control, PointerState::Default);
  }
}

}  // namespace vm
