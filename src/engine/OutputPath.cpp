#include "engine/OutputPath.h"

#include <QUrl>

namespace vm {

QString GetFileName(const QString& path, QChar separator) {
  const qsizetype last = path.lastIndexOf(separator);
  return last < 0 ? path : path.mid(last + 1);
}

QString OutputStem(const QString& sourcePath, QChar separator) {
  const qsizetype dot = sourcePath.lastIndexOf(QLatin1Char('.'));
  // A name without an extension keeps its whole name, so that such files do
  // not all come out as one file named "ods".
  if (dot < 0 || dot < sourcePath.lastIndexOf(separator)) return sourcePath + QLatin1Char('.');
  return sourcePath.left(dot + 1);
}

QString OutputPath(const QString& outputFolder, const QString& stem, QChar separator) {
  QString path = outputFolder + separator + GetFileName(stem, separator);
  path.replace(separator, QLatin1Char('/'));
  path += QLatin1String("ods");
  // One pass, non-overlapping: "///" becomes "//".
  path.replace(QLatin1String("//"), QLatin1String("/"));
  return path;
}

QString OutputPathFor(const QString& sourcePath, const QString& outputFolder, QChar separator) {
  return OutputPath(outputFolder, OutputStem(sourcePath, separator), separator);
}

QString FileUrl(const QString& localPath) {
  return QUrl::fromLocalFile(localPath).toString(QUrl::FullyEncoded);
}

}  // namespace vm
