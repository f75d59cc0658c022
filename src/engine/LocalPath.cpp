#include "engine/LocalPath.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "engine/DurableSave.h"
#include "engine/FailureTexts.h"
#include "shell/Failure.h"

namespace vm::engine {

QString LocalPath(const QString& path) {
  // Relative paths are resolved once per folder in a batch.
  return AbsolutePath(path);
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
