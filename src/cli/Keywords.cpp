#include "cli/Keywords.h"

namespace vm::cli {

QStringList SplitKeywords(const QString& text) {
  QStringList keywords;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString keyword = piece.trimmed();
    if (!keyword.isEmpty()) keywords << keyword;
  }
  return keywords;
}

QString JoinKeywords(const QStringList& keywords) { return keywords.join(QStringLiteral(", ")); }

QString EditKeywords(const QString& current, const QString& added, const QString& removed) {
  const QStringList before = SplitKeywords(current);
  QStringList after = before;
  for (const QString& keyword : SplitKeywords(added))
    if (!after.contains(keyword)) after << keyword;
  for (const QString& keyword : SplitKeywords(removed)) after.removeAll(keyword);
  return after == before ? current : JoinKeywords(after);
}

}  // namespace vm::cli
