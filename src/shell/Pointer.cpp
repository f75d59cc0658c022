/*
 * Maps each pointer state onto the window's Qt cursor and remembers the state. Because of that, a
 * new custom image takes effect at once only while the custom state is shown.
 */
#include "shell/Pointer.h"

#include <QWidget>

namespace vm {

void WindowPointer::Set(PointerState state) {
  state_ = state;
  switch (state) {
    case PointerState::Default:
      window_->unsetCursor();
      break;
    case PointerState::Arrow:
      window_->setCursor(Qt::ArrowCursor);
      break;
    case PointerState::Hourglass:
      window_->setCursor(Qt::WaitCursor);
      break;
    case PointerState::Custom:
      // Without an image the window's own cursor is cleared, just as in Default.
      if (custom_)
        window_->setCursor(*custom_);
      else
        window_->unsetCursor();
      break;
  }
}

void WindowPointer::SetCustomImage(const QCursor& cursor) {
  custom_ = cursor;
  if (state_ == PointerState::Custom) Set(state_);
}

}  // namespace vm
