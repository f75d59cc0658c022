#pragma once
// Reordering the file list by dragging: press on an entry, keep the button
// down and move; the entry exchanges texts with each entry the pointer passes
// over, and the list scrolls when the pointer nears the top or bottom of its
// usual place on the screen.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <functional>

#include "gui/Pointer.h"

class QAbstractItemView;

namespace vm {

class FileList;

class ListReorder final : public QObject {
  Q_OBJECT
 public:
  // Watches the list's viewport; a child of the list. windowPointer is the
  // main window's, which every movement over the list sets back to the default.
  ListReorder(QAbstractItemView* list, FileList& files, WindowPointer& windowPointer);

  // Screen rows, in pixels from the top of the screen, above and below which
  // a drag scrolls the list.
  static constexpr int kScrollUpBelow = 305;
  static constexpr int kScrollDownAbove = 364;

  void onListMouseDown();
  void onListItemClicked(const QModelIndex& item);
  // x and y within the list's viewport.
  void onListMouseMove(int x, int y);
  void onListMouseUp();

  // Where the pointer is on the screen; the real pointer unless replaced.
  void SetScreenPositionSource(std::function<QPoint()> source);

  bool ButtonDown() const { return buttonDown_; }
  // The entry the gesture moves; invalid when none, or once it left the list.
  QModelIndex DraggedItem() const { return dragged_; }
  // The list's own pointer, beside the window's.
  PointerState ListPointer() const { return listPointer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetListPointer(PointerState state, const QCursor& cursor);

  QAbstractItemView* list_;
  QObject* viewport_ = nullptr;  // only compared, never called
  FileList& files_;
  WindowPointer& windowPointer_;
  std::function<QPoint()> screenPosition_;

  bool buttonDown_ = false;
  QPersistentModelIndex dragged_;
  PointerState listPointer_ = PointerState::Default;
};

}  // namespace vm
