#include "app/ListReorder.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "app/FileList.h"
#include "gui/Cursors.h"
#include "shell/Constants.h"
#include "shell/FileTests.h"

namespace vm {

ListReorder::ListReorder(QAbstractItemView* list, FileList& files, WindowPointer& windowPointer)
    : QObject(list), list_(list), files_(files), windowPointer_(windowPointer), screenPosition_([] {
        return QCursor::pos();
      }) {
  // Movement without a pressed button must arrive too: it sets the window's
  // pointer back to the default.
  viewport_ = list_->viewport();
  list_->viewport()->setMouseTracking(true);
  list_->viewport()->installEventFilter(this);
  // The view selects the pressed entry first, then reports it.
  connect(list_, &QAbstractItemView::pressed, this,
          [this](const QModelIndex& item) { onListItemClicked(item); });
}

void ListReorder::SetScreenPositionSource(std::function<QPoint()> source) {
  screenPosition_ = std::move(source);
}

void ListReorder::SetListPointer(PointerState state, const QCursor& cursor) {
  listPointer_ = state;
  windowPointer_.SetControlCursor(list_, cursor);
}

void ListReorder::onListMouseDown() { buttonDown_ = true; }

void ListReorder::onListItemClicked(const QModelIndex&) {
  // Without the drag picture the pointer stays an arrow; the gesture works all
  // the same.
  const std::optional<QCursor> drag = LoadCursorFile(ProgramFile(kDragPointerFile));
  SetListPointer(PointerState::Custom, drag.value_or(QCursor(Qt::ArrowCursor)));
  // Pressing and moving on an entry never drags it out of the list.
  list_->setDragEnabled(false);
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  dragged_ = selected.isEmpty() ? QPersistentModelIndex() : QPersistentModelIndex(selected.front());
}

void ListReorder::onListMouseMove(int x, int y) {
  if (!windowPointer_.IsHourglass()) windowPointer_.Set(PointerState::Default);
  if (!buttonDown_) return;
  const QModelIndex target = list_->indexAt(QPoint(x, y));
  if (!target.isValid() || !dragged_.isValid()) return;
  const int targetPosition = target.row() + 1;
  const int draggedPosition = dragged_.row() + 1;
  // Equal texts never exchange; this covers the dragged entry itself.
  if (files_.FileAt(targetPosition) == files_.FileAt(draggedPosition)) return;

  // An exchange, not a shift: entries in between stay where they are.
  files_.ExchangeTexts(draggedPosition, targetPosition);
  // Selecting must not scroll: only the screen rows below decide that.
  const bool autoScroll = list_->hasAutoScroll();
  list_->setAutoScroll(false);
  list_->selectionModel()->setCurrentIndex(
      target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->setAutoScroll(autoScroll);
  dragged_ = target;

  const int screenY = screenPosition_().y();
  if (screenY < kScrollUpBelow && targetPosition >= 2) {
    list_->scrollTo(target.siblingAtRow(target.row() - 1), QAbstractItemView::EnsureVisible);
  } else if (screenY > kScrollDownAbove && targetPosition < files_.FileCount()) {
    list_->scrollTo(target.siblingAtRow(target.row() + 1), QAbstractItemView::EnsureVisible);
  }
}

void ListReorder::onListMouseUp() {
  buttonDown_ = false;
  SetListPointer(PointerState::Arrow, QCursor(Qt::ArrowCursor));
}

bool ListReorder::eventFilter(QObject* watched, QEvent* event) {
  // Compared with the viewport kept at the start: while the list is being
  // destroyed it still sends events here but is no longer a view to ask.
  if (watched != viewport_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      onListMouseDown();
      return false;  // the view selects the entry and reports the item click
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      onListMouseMove(at.x(), at.y());
      // While the button is down the gesture owns the movement: the view's own
      // drag selection and edge scrolling would fight it.
      return buttonDown_;
    }
    case QEvent::MouseButtonRelease:
      onListMouseUp();
      return false;
    default:
      return false;  // double-clicks and drops belong to others
  }
}

}  // namespace vm
