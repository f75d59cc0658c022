/*
 * Asks the picker for a folder, starting at initialFolder only if that is a folder, and returns
 * the choice absolute and cleaned, or empty.
 */
#include "gather/BrowseForFolder.h"

#include <QDir>
#include <QFileInfo>

#include "shell/Ui.h"

namespace vm {

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
  const QString start = QFileInfo(initialFolder).isDir() ? initialFolder : QString();
  const QString chosen = ui().PickFolder(owner, title, start);
  if (chosen.isEmpty()) return {};
  const QFileInfo info(chosen);
  if (!info.isDir()) return {};  // not a real folder
  QString path = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
  // A root gets a trailing separator if it lacks one; any other folder ends without one.
  if (QDir(path).isRoot() && !path.endsWith(QDir::separator())) path += QDir::separator();
  return path;
}

}  // namespace vm
