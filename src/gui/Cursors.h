#pragma once
#include <QCursor>
#include <QString>
#include <optional>

namespace vm {

// Loads a cursor or icon file (.cur, .ico, or any picture Qt reads) with the
// hot spot the file names; nothing when the file cannot be read.
std::optional<QCursor> LoadCursorFile(const QString& path);

}  // namespace vm
