#include "cli/FilesFrom.h"

#include <QFile>
#include <cstdio>

#include "cli/Options.h"

namespace vm::cli {

QStringList SplitFileList(const QByteArray& bytes, bool nulls) {
  QStringList names;
  for (const QByteArray& entry : bytes.split(nulls ? '\0' : '\n'))
    if (!entry.isEmpty()) names << QFile::decodeName(entry);
  return names;
}

QStringList ReadFileList(const QString& from, bool nulls) {
  QFile file;
  const bool opened = from == QLatin1String("-")
                          ? file.open(stdin, QIODevice::ReadOnly)
                          : (file.setFileName(from), file.open(QIODevice::ReadOnly));
  if (!opened)
    throw UsageError(
        QStringLiteral("--files-from: %1 cannot be read: %2").arg(from, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw UsageError(
        QStringLiteral("--files-from: %1 cannot be read: %2").arg(from, file.errorString()));
  return SplitFileList(bytes, nulls);
}

}  // namespace vm::cli
