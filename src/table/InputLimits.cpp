/*
 * Estimates the UTF-8 bytes that text takes once written into XML, one character at a time,
 * counting the characters XML escapes as their entities. The overload for edits adds up the texts
 * and formats of every settable rule, the added keywords, and the custom names, values and cells.
 */
#include "table/InputLimits.h"

namespace vm::table::limits {

qint64 StoredBytes(const QString& text) {
  qint64 bytes = 0;
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'<':
      case u'>':
        // "&lt;" and "&gt;" are 4 bytes, "&amp;" and "&#13;" 5, "&quot;" and "&apos;" 6.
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

qint64 StoredBytes(const plan::Edits& edits) {
  qint64 bytes = 0;
  for (const engine::Property property : engine::kSettableProperties) {
    const plan::PropertyRule& rule = plan::RuleFor(edits, property);
    bytes += StoredBytes(rule.text.value_or(QString())) +
             StoredBytes(rule.format.value_or(QString()));
  }
  bytes += StoredBytes(edits.addKeywords);
  for (const auto& [name, value] : edits.custom)
    bytes += StoredBytes(name) + (value ? StoredBytes(value->text) : 0);
  for (const auto& [name, cell] : edits.customCells)
    bytes += StoredBytes(name) + StoredBytes(cell);
  return bytes;
}

}  // namespace vm::table::limits
