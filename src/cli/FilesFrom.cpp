#include "cli/FilesFrom.h"

#include <QFile>
#include <cstdio>

#include "cli/Options.h"
#include "gather/AddFolder.h"

namespace vm::cli {

FileList SplitFileList(const QByteArray& bytes, bool nulls, const QString& from) {
  FileList list;
  qsizetype line = 0;
  for (const QByteArray& entry : bytes.split(nulls ? '\0' : '\n')) {
    ++line;
    if (entry.isEmpty()) continue;
    if (!nulls && entry.contains('\0'))
      throw UsageError(QStringLiteral("--files-from: line %1 of %2 holds a NUL byte, which no "
                                      "file name holds; for a list that find -print0 writes, add "
                                      "--null")
                           .arg(line)
                           .arg(from));
    if (entry.isValidUtf8())
      list.names << QString::fromUtf8(entry);
    else
      list.undecodable << ShownBytes(entry);
  }
  return list;
}

FileList ReadFileList(const QString& from, bool nulls) {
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
  return SplitFileList(bytes, nulls, from);
}

}  // namespace vm::cli
