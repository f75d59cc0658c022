#pragma once
// Collapses the doubled separators that joining a folder and a name leaves.
#include <QChar>
#include <QDir>
#include <QString>

namespace vm {

// One left-to-right pass turns each pair of separators into one. A leading run
// of separators becomes two on Windows (a \\server path) and one elsewhere,
// where no such form exists.
QString NormalizePath(const QString& path, QChar separator);
inline QString NormalizePath(const QString& path) {
  return NormalizePath(path, QDir::separator());
}

}  // namespace vm
