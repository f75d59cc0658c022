#include "gui/ToolTip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace vm {
namespace {

// A tool tip's own margins and frame, left and right together.
constexpr int kToolTipPadding = 16;

class WrappedToolTip final : public QObject {
 public:
  explicit WrappedToolTip(QWidget* control) : QObject(control), control_(control) {
    control->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_ || event->type() != QEvent::ToolTip || control_->toolTip().isEmpty())
      return false;
    const int width = control_->width() - kToolTipPadding;
    const QString text = WrapAtWords(control_->toolTip(), QFontMetrics(QToolTip::font()), width);
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, control_);
    return true;
  }

 private:
  QWidget* control_;
};

}  // namespace

QString WrapAtWords(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '))) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  lines << line;
  return lines.join(QLatin1Char('\n'));
}

void WrapToolTipToWidth(QWidget* control) { new WrappedToolTip(control); }

}  // namespace vm
