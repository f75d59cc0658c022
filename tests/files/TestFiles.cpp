#include "files/TestFiles.h"

#include <sys/stat.h>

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

bool WaitForFileTimesToPass(const QString& path) {
  struct stat then {};
  if (::stat(QFile::encodeName(path).constData(), &then) != 0) return false;
  const QString probe = QFileInfo(path).absolutePath() + QStringLiteral("/.clock-probe");
  bool passed = false;
  for (int attempt = 0; attempt < 1000000 && !passed; ++attempt) {
    WriteFile(probe, QByteArray::number(attempt));
    struct stat now {};
    ::stat(QFile::encodeName(probe).constData(), &now);
    passed = now.st_ctim.tv_sec > then.st_ctim.tv_sec ||
             (now.st_ctim.tv_sec == then.st_ctim.tv_sec && now.st_ctim.tv_nsec > then.st_ctim.tv_nsec);
  }
  QFile::remove(probe);
  return passed;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vm::test
