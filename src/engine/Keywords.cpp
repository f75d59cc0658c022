/*
 * Splits a Keywords text into keywords by the comma rule and joins a list back into one text.
 */
#include "engine/Keywords.h"

namespace vm::engine {
namespace {

// Code units up to 0x20 count as blank even where isSpace says no, so NUL and other control
// characters are trimmed too.
bool IsBlank(QChar c) { return c.unicode() <= 0x20 || c.isSpace(); }

QString TrimBlanks(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && IsBlank(text.at(first))) ++first;
  while (last > first && IsBlank(text.at(last - 1))) --last;
  return text.mid(first, last - first);
}

}  // namespace

QStringList SplitKeywords(const QString& text) {
  QStringList keywords;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString keyword = TrimBlanks(piece);
    // Blank pieces are dropped: "a, ,b," gives ["a", "b"].
    if (!keyword.isEmpty()) keywords << keyword;
  }
  return keywords;
}

QString JoinKeywords(const QStringList& keywords) { return keywords.join(QStringLiteral(", ")); }

}  // namespace vm::engine
