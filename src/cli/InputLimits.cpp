#include "cli/InputLimits.h"

namespace vm::cli::limits {

qint64 StoredBytes(const QString& text) {
  qint64 bytes = 0;
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'<':
      case u'>':
        bytes += 4;
        break;
      case u'&':
      case u'\r':
        bytes += 5;
        break;
      case u'"':
      case u'\'':
        bytes += 6;
        break;
      default:
        // A surrogate pair's two halves together make the four bytes of
        // their code point.
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    }
  }
  return bytes;
}

}  // namespace vm::cli::limits
