/*
 * The setters store the latest value and text, then ShowSoon paints at once if 16 ms have passed
 * since the last paint; otherwise it starts one single-shot timer for the rest of the frame, and
 * Show paints both and restarts the clock.
 */
#include "update/FrameRateProgress.h"

#include <QProgressBar>

namespace vm {
namespace {

constexpr qint64 kFrameMs = 16;

}  // namespace

FrameRateProgress::FrameRateProgress(QProgressBar* bar)
    : QObject(bar), bar_(bar), value_(bar->value()), text_(bar->format()) {
  nextFrame_.setSingleShot(true);
  connect(&nextFrame_, &QTimer::timeout, this, &FrameRateProgress::Show);
}

void FrameRateProgress::SetValue(int value) {
  value_ = value;
  ShowSoon();
}

void FrameRateProgress::SetText(const QString& text) {
  text_ = text;
  ShowSoon();
}

void FrameRateProgress::ShowSoon() {
  // An invalid clock counts as a full frame, so the first change shows at once; a paint 10 ms ago
  // arms the timer for 6 ms.
  const qint64 since = sinceShown_.isValid() ? sinceShown_.elapsed() : kFrameMs;
  if (since >= kFrameMs)
    Show();
  else if (!nextFrame_.isActive())
    nextFrame_.start(static_cast<int>(kFrameMs - since));
}

void FrameRateProgress::Show() {
  nextFrame_.stop();
  bar_->setValue(value_);
  bar_->setFormat(text_);
  sinceShown_.restart();
}

}  // namespace vm
