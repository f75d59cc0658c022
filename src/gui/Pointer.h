#pragma once
// A window's mouse pointer state. The state belongs to the window and shows
// over all of it, its controls included: a control with a pointer of its own
// (a text box's I-beam, the list's drag pointer) shows it only while the
// window is in the default state.
#include <QCursor>
#include <QPointer>
#include <optional>
#include <vector>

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
  // Reads the custom picture from a cursor or icon file; fails ("Invalid
  // picture") when the file cannot be read as one.
  void LoadCustomImage(const QString& path);

  // Gives a control of the window a pointer of its own. While the window's
  // state shows a pointer, the control's waits underneath it.
  void SetControlCursor(QWidget* control, const QCursor& cursor);

  // What the window's state shows over the whole window; nothing when every
  // control shows its own pointer.
  std::optional<QCursor> Shown() const;

 private:
  void Apply();
  void Cover(QWidget* control, const QCursor& own, const QCursor& shown);

  QWidget* window_;
  PointerState state_ = PointerState::Default;
  std::optional<QCursor> custom_;
  // Controls whose own pointer the window's currently covers, with that pointer.
  std::vector<std::pair<QPointer<QWidget>, QCursor>> covered_;
};

}  // namespace vm
