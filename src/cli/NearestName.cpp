/*
 * Finds the known name a mistyped one most likely meant: first through the synonym table, then by
 * an edit distance in which swapping two neighbouring letters costs one.
 */
#include "cli/NearestName.h"

#include <algorithm>
#include <vector>

namespace vm::cli {

int EditDistance(const QString& a, const QString& b) {
  // Three rows of the table: a swap looks two rows back.
  const qsizetype n = b.size();
  // before, last and row hold table rows i - 2, i - 1 and i. Each cell takes the cheapest of a
  // deletion, an insertion or a substitution, which costs nothing for equal letters.
  std::vector<int> before(size_t(n + 1)), last(size_t(n + 1)), row(size_t(n + 1));
  for (qsizetype j = 0; j <= n; ++j) last[size_t(j)] = int(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    row[0] = int(i);
    for (qsizetype j = 1; j <= n; ++j) {
      const size_t k = size_t(j);
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[k] = std::min({last[k] + 1, row[k - 1] + 1, last[k - 1] + cost});
      // This is an adjacent swap: "titel" to "title" costs 1 here instead of two substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[k] = std::min(row[k], before[k - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[size_t(n)];
}

QString NearestName(const QString& given, const QStringList& names,
                    const std::map<QString, QString>& synonyms) {
  const QString wanted = given.toLower();
  if (const auto synonym = synonyms.find(wanted); synonym != synonyms.end()) return synonym->second;
  const int allowed = wanted.size() <= 4 ? 1 : 2;
  QString nearest;
  // best starts one above allowed, so only distances within the limit win, and on a tie the
  // earlier name stays. Example: "comment" has seven letters, so allowed is 2, and it is 1 away
  // from "comments".
  int best = allowed + 1;
  for (const QString& name : names) {
    const int distance = EditDistance(wanted, name.toLower());
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

}  // namespace vm::cli
