/*
 * Splits the three keyword texts by the engines' rule, appends each added keyword not yet listed,
 * removes every occurrence of each removed one, and rejoins the list only when it differs from the
 * one read.
 */
#include "cli/Keywords.h"

#include "engine/Keywords.h"

namespace vm::cli {

QString EditKeywords(const QString& current, const QString& added, const QString& removed) {
  const QStringList before = engine::SplitKeywords(current);
  QStringList after = before;
  for (const QString& keyword : engine::SplitKeywords(added))
    if (!after.contains(keyword)) after << keyword;
  for (const QString& keyword : engine::SplitKeywords(removed)) after.removeAll(keyword);
  return after == before ? current : engine::JoinKeywords(after);
}

}  // namespace vm::cli
