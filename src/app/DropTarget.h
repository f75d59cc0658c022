#pragma once
// The file list as a drop target for files and folders dragged from a file
// manager. It handles drag events only, so other filters on the same list (the
// reordering gesture) still see every mouse event.
#include <QObject>
#include <QStringList>
#include <functional>

class QAbstractScrollArea;
class QMimeData;
class QWidget;

namespace vm {

class DropTarget final : public QObject {
  Q_OBJECT
 public:
  // Installs itself on the list's viewport, which then accepts drops.
  DropTarget(QAbstractScrollArea* list, std::function<void(const QString&)> appendFile);

  // The local paths a drag carries, in order; empty unless every item is a
  // local file or folder.
  static QStringList DroppedPaths(const QMimeData* data);
  // A folder adds every file in its tree, anything else is appended unchanged.
  // Files and folders whose names are not text are named in one box afterwards.
  void AddDroppedPaths(const QStringList& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;  // owns the box
  std::function<void(const QString&)> appendFile_;
};

}  // namespace vm
