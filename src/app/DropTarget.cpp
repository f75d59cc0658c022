#include "app/DropTarget.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "gather/AddFolder.h"
#include "shell/AppTitle.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/FileTests.h"

namespace vm {
namespace {

// The files stay where they are: accepting a move would invite the file
// manager to delete what the list refers to.
void AcceptAsCopy(QDropEvent* event) {
  if (event->possibleActions() & Qt::CopyAction) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->acceptProposedAction();
  }
}

}  // namespace

DropTarget::DropTarget(QAbstractScrollArea* list, std::function<void(const QString&)> appendFile)
    : QObject(list), window_(list->window()), appendFile_(std::move(appendFile)) {
  list->setAcceptDrops(true);
  list->viewport()->setAcceptDrops(true);
  list->viewport()->installEventFilter(this);
}

QStringList DropTarget::DroppedPaths(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) return {};
    paths.append(url.toLocalFile());
  }
  return paths;
}

void DropTarget::AddDroppedPaths(const QStringList& paths) {
  // A failing item is reported and the rest of the drop still goes in.
  Steps steps(ErrorTag::kDrop);
  QStringList leftOutFiles, leftOutFolders;
  for (const QString& path : paths) {
    bool folder = false;
    steps.Run(100, [&] { folder = IsFolder(path); });
    if (folder)
      steps.Run(102, [&] {
        // Every file of the tree, as a dropped file is taken whatever it is.
        AddFolderFiles(
            path, QStringList{QStringLiteral("*.*")}, appendFile_,
            [&](const QByteArray& name) { leftOutFiles << ShownBytes(name); },
            [&](const QByteArray& name) { leftOutFolders << ShownBytes(name); });
      });
    else
      steps.Run(104, [&] { appendFile_(path); });
  }
  if (!leftOutFiles.isEmpty() || !leftOutFolders.isEmpty())
    steps.Run(106,
              [&] { ShowMessageBox(window_, LeftOutNamesText(leftOutFiles, leftOutFolders)); });
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedPaths(drag->mimeData()).isEmpty())
        drag->ignore();  // not a list of files: the no-drop pointer
      else
        AcceptAsCopy(drag);
      return true;
    }
    case QEvent::DragLeave:
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList paths = DroppedPaths(drop->mimeData());
      if (paths.isEmpty()) {
        drop->ignore();
        return true;
      }
      AcceptAsCopy(drop);
      // Scanning a dropped folder takes a while: let the file manager finish
      // its drag first.
      QMetaObject::invokeMethod(
          this, [this, paths] { AddDroppedPaths(paths); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace vm
