/*
 * Works out, from path texts alone, the file name, stem and extension that a batch result gets and
 * the folder path it is saved under. OutputPathFor chains OutputStem, OutputExtension and
 * OutputPath, and FileUrl encodes a local path for the office.
 */
#include "engine/OutputPath.h"

#include <QFileInfo>
#include <QUrl>

#include "engine/DocumentKinds.h"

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
  // "C:\data\Budget.xlsx" keeps "C:\data\Budget." with its dot, so the extension is appended
  // directly.
  return sourcePath.left(dot + 1);
}

QString OutputPath(const QString& outputFolder, const QString& stem, QChar separator,
                   const QString& extension) {
  // With folder "out\" and stem "C:\data\Budget." this gives "out\\Budget.", then
  // "out//Budget.ods", and finally "out/Budget.ods".
  QString path = outputFolder + separator + GetFileName(stem, separator);
  path.replace(separator, QLatin1Char('/'));
  path += extension;
  // One pass, non-overlapping: "///" becomes "//".
  path.replace(QLatin1String("//"), QLatin1String("/"));
  return path;
}

QString OutputPathFor(const QString& sourcePath, const QString& outputFolder, QChar separator,
                      engine::KindSet kinds) {
  return OutputPath(outputFolder, OutputStem(sourcePath, separator), separator,
                    OutputExtension(sourcePath, kinds));
}

QString OutputExtension(const QString& sourcePath, engine::KindSet kinds) {
  // When only spreadsheets are taken, the source's own extension is never consulted.
  if (kinds == engine::KindSet::Spreadsheets) return QStringLiteral("ods");
  const QString extension = QFileInfo(sourcePath).suffix();
  const engine::DocumentKind* kind = engine::DocumentKindOf(extension);
  // Both an unknown extension and a spreadsheet-package kind end in "ods".
  if (!kind || engine::IsSpreadsheetPackage(*kind)) return QStringLiteral("ods");
  return extension;
}

QString FileUrl(const QString& localPath) {
  return QUrl::fromLocalFile(localPath).toString(QUrl::FullyEncoded);
}

}  // namespace vm
