/*
 * Collapses doubled separators in a joined path, keeping one leading separator, or two when the
 * separator is a backslash.
 */
#include "gather/NormalizePath.h"

namespace vm {
namespace {

QString CollapsePairs(const QString& text, QChar separator) {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    result.append(text[i]);
    // Only one following separator is skipped, so "a///b" becomes "a//b", not "a/b".
    if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator) ++i;
  }
  return result;
}

}  // namespace

QString NormalizePath(const QString& path, QChar separator) {
  if (!path.startsWith(separator)) return CollapsePairs(path, separator);
  qsizetype lead = 0;
  while (lead < path.size() && path[lead] == separator) ++lead;
  const QString root = separator == QLatin1Char('\\') ? QStringLiteral("\\\\") : QString(separator);
  return root + CollapsePairs(path.mid(lead), separator);
}

}  // namespace vm
