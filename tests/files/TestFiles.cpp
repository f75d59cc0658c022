#include "files/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vm::test {

QString CorpusDir() {
  const QString dir = QStringLiteral(VELLUMARK_CORPUS_DIR);
  return QFileInfo(dir).isDir() ? QDir(dir).canonicalPath() : QString();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vm::test
