#include "gui/Pointer.h"

#include <QWidget>
#include <algorithm>

#include "gui/Cursors.h"
#include "shell/Failure.h"
#include "shell/Texts.h"

namespace vm {

void WindowPointer::Set(PointerState state) {
  // The hover handlers set the state on every mouse movement; only a change
  // needs the pointers of the window's controls touched.
  if (state == state_) return;
  state_ = state;
  Apply();
}

void WindowPointer::SetCustomImage(const QCursor& cursor) {
  custom_ = cursor;
  if (state_ == PointerState::Custom) Apply();
}

void WindowPointer::LoadCustomImage(const QString& path) {
  const std::optional<QCursor> cursor = LoadCursorFile(path);
  if (!cursor) throw Failure(Text::kInvalidPicture);
  SetCustomImage(*cursor);
}

std::optional<QCursor> WindowPointer::Shown() const {
  switch (state_) {
    case PointerState::Default:
      return std::nullopt;
    case PointerState::Arrow:
      return QCursor(Qt::ArrowCursor);
    case PointerState::Hourglass:
      return QCursor(Qt::WaitCursor);
    case PointerState::Custom:
      return custom_;
  }
  return std::nullopt;
}

void WindowPointer::Cover(QWidget* control, const QCursor& own, const QCursor& shown) {
  auto found = std::find_if(covered_.begin(), covered_.end(),
                            [control](const auto& entry) { return entry.first == control; });
  if (found == covered_.end()) covered_.emplace_back(control, own);
  control->setCursor(shown);
}

void WindowPointer::Apply() {
  const std::optional<QCursor> shown = Shown();
  if (!shown) {
    window_->unsetCursor();
    for (const auto& [control, own] : covered_)
      if (control) control->setCursor(own);
    covered_.clear();
    return;
  }
  window_->setCursor(*shown);
  // Controls without a pointer of their own take the window's anyway; the
  // others (text boxes) are covered until the state returns to the default.
  for (QWidget* control : window_->findChildren<QWidget*>()) {
    if (control->window() != window_ || !control->testAttribute(Qt::WA_SetCursor)) continue;
    Cover(control, control->cursor(), *shown);
  }
}

void WindowPointer::SetControlCursor(QWidget* control, const QCursor& cursor) {
  const std::optional<QCursor> shown = Shown();
  if (!shown || control->window() != window_) {
    control->setCursor(cursor);
    return;
  }
  auto found = std::find_if(covered_.begin(), covered_.end(),
                            [control](const auto& entry) { return entry.first == control; });
  if (found != covered_.end())
    found->second = cursor;
  else
    Cover(control, cursor, *shown);
}

}  // namespace vm
