#pragma once
// A window's mouse pointer state. The state belongs to the window and shows
// over all of it, its controls included.
#include <QCursor>
#include <optional>

class QWidget;

namespace vm {

enum class PointerState { Default = 0, Arrow = 1, Hourglass = 11, Custom = 99 };

class WindowPointer {
 public:
  explicit WindowPointer(QWidget* window) : window_(window) {}
  void Set(PointerState state);
  PointerState state() const { return state_; }
  bool IsHourglass() const { return state_ == PointerState::Hourglass; }
  // The picture shown in the custom state; without one it shows the arrow.
  void SetCustomImage(const QCursor& cursor);
  bool HasCustomImage() const { return custom_.has_value(); }

 private:
  QWidget* window_;
  PointerState state_ = PointerState::Default;
  std::optional<QCursor> custom_;
};

}  // namespace vm
