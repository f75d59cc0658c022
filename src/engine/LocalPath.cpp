#include "engine/LocalPath.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "engine/FailureTexts.h"
#include "shell/Failure.h"

namespace vm::engine {

QString LocalPath(const QString& path) {
  if (path.isEmpty()) throw Failure(NotLocalText(path));
  // An absolute path needs no file information object, which every file of a
  // run would otherwise allocate twice.
  if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString LocalPathOfUrl(const QString& url) {
  const QUrl parsed(url);
  if (!parsed.isLocalFile() || parsed.toLocalFile().isEmpty()) throw Failure(NotLocalText(url));
  return LocalPath(parsed.toLocalFile());
}

QString UrlOfLocalPath(const QString& path) {
  return QUrl::fromLocalFile(LocalPath(path)).toString(QUrl::FullyEncoded);
}

}  // namespace vm::engine
