#include "gui/ToolTip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace vm {
namespace {

// The hint's own margin inside its frame.
constexpr int kHintMargin = 3;
// How long a hint stays when the pointer rests: Qt's own tool tip time for a
// text of this length.
constexpr int kShowForMs = 10000;
// Below the pointer's picture, as Qt places its tool tips.
constexpr QPoint kBelowPointer{2, 16};

// One label per control, shown and hidden as the control's tool tip would be.
class WrappedHint final : public QObject {
 public:
  explicit WrappedHint(QWidget* control) : QObject(control), control_(control) {
    setObjectName(QStringLiteral("vellumark_hint_owner"));
    control->installEventFilter(this);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { Hide(); });
  }
  ~WrappedHint() override { delete label_; }

  QLabel* shown() const { return label_ && label_->isVisible() ? label_ : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_) return false;
    switch (event->type()) {
      case QEvent::ToolTip:
        if (control_->toolTip().isEmpty()) return false;
        Show(static_cast<QHelpEvent*>(event)->globalPos());
        return true;
      case QEvent::Leave:
      case QEvent::Hide:
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
      case QEvent::WindowDeactivate:
        Hide();
        return false;
      default:
        return false;
    }
  }

 private:
  QLabel* Label() {
    if (!label_) {
      // A window of its own, so it may reach past the list; the tool tip role
      // gives it the colours and frame of the desktop's tool tips.
      label_ = new QLabel(nullptr, Qt::ToolTip);
      label_->setObjectName(QStringLiteral("vellumark_hint"));
      label_->setForegroundRole(QPalette::ToolTipText);
      label_->setBackgroundRole(QPalette::ToolTipBase);
      label_->setAutoFillBackground(true);
      label_->setFrameShape(QFrame::Box);
      label_->setMargin(kHintMargin);
      label_->setWordWrap(true);
      label_->setTextFormat(Qt::PlainText);
    }
    return label_;
  }

  void Show(const QPoint& at) {
    QLabel* label = Label();
    label->setFont(control_->font());
    label->setText(control_->toolTip());
    const int width = control_->width();
    label->setFixedSize(width, label->heightForWidth(width));
    // Placed by its frame, whose size is known once it shows.
    label->show();
    label->move(HintTopLeft(at + kBelowPointer, label->frameGeometry().size(), KeepIn(at)));
    label->raise();
    hideTimer_.start(kShowForMs);
  }

  void Hide() {
    hideTimer_.stop();
    if (label_) label_->hide();
  }

  // The window's frame, cut to the screen the pointer is on.
  QRect KeepIn(const QPoint& at) const {
    QRect area = control_->window()->frameGeometry();
    if (const QScreen* screen = QGuiApplication::screenAt(at))
      area &= screen->availableGeometry();
    return area;
  }

  QWidget* control_;
  QLabel* label_ = nullptr;
  QTimer hideTimer_;
};

}  // namespace

QPoint HintTopLeft(const QPoint& at, const QSize& hint, const QRect& keepIn) {
  const int x = std::max(keepIn.left(), std::min(at.x(), keepIn.right() + 1 - hint.width()));
  int y = at.y();
  if (y + hint.height() > keepIn.bottom() + 1) y = keepIn.bottom() + 1 - hint.height();
  return {x, std::max(keepIn.top(), y)};
}

void WrapToolTipToWidth(QWidget* control) { new WrappedHint(control); }

QLabel* ShownHint(QWidget* control) {
  for (QObject* child : control->children())
    if (auto* hint = dynamic_cast<WrappedHint*>(child)) return hint->shown();
  return nullptr;
}

}  // namespace vm
