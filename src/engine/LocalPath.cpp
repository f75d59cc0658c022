#include "engine/LocalPath.h"

#include <QDir>
#include <QHash>
#include <QUrl>
#include <mutex>

#include "engine/FailureTexts.h"
#include "shell/Failure.h"

namespace vm::engine {
namespace {

std::mutex foldersMutex;
QHash<QString, QString> resolvedFolders;  // a relative folder as given: its absolute path

// The absolute, cleaned form of a relative folder ("" for the working one),
// asked of the file system once.
QString ResolvedFolder(const QString& folder) {
  std::lock_guard lock(foldersMutex);
  auto known = resolvedFolders.constFind(folder);
  if (known == resolvedFolders.constEnd())
    known = resolvedFolders.insert(folder, QDir::cleanPath(QDir::current().absoluteFilePath(
                                               folder.isEmpty() ? QStringLiteral(".") : folder)));
  return *known;
}

}  // namespace

QString LocalPath(const QString& path) {
  if (path.isEmpty()) throw Failure(NotLocalText(path));
  // An absolute path needs no file system at all.
  if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash < 0 ? QString() : path.left(slash);
  return QDir::cleanPath(ResolvedFolder(folder) + QLatin1Char('/') + path.mid(slash + 1));
}

void ForgetResolvedFolders() {
  std::lock_guard lock(foldersMutex);
  resolvedFolders.clear();
}

QString UrlOfLocalPath(const QString& path) {
  return QUrl::fromLocalFile(LocalPath(path)).toString(QUrl::FullyEncoded);
}

}  // namespace vm::engine
