/*
 * Turns bytes into the writer callback that a durable save calls with its new file's descriptor,
 * and runs one save through engine::ReplaceDurably.
 */
#include "support/Saves.h"

#include <QDir>

#include "save/DurableSave.h"
#include "save/WriteAll.h"
#include "shell/Failure.h"

namespace vm::test {

std::function<void(int fd)> Writes(QByteArray bytes) {
  return [bytes = std::move(bytes)](int fd) {
    // A nonzero result is an error code, turned into readable text by qt_error_string.
    if (const int error = engine::WriteAll(fd, bytes))
      throw Failure(QStringLiteral("The test's file cannot be written: %1.").arg(qt_error_string(error)));
  };
}

void Save(const QString& target, const QByteArray& bytes) {
  engine::ReplaceDurably(target, Writes(bytes));
}

}  // namespace vm::test
