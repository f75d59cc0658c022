/*
 * Edits keywords as a list under the engines' keyword rule. EditKeywordList adds, then removes.
 * EditKeywords applies that to a text and hands back the original text when the list is unchanged.
 * KeywordsOfText rejoins the pieces of stored keywords that hold a comma.
 */
#include "plan/KeywordEdits.h"

#include "engine/Keywords.h"

namespace vm::plan {

QStringList EditKeywordList(const QStringList& current, const QString& added,
                            const QString& removed) {
  QStringList after = current;
  // Added keywords are appended in their given order; any already present is skipped.
  for (const QString& keyword : engine::SplitKeywords(added))
    if (!after.contains(keyword)) after << keyword;
  // Removal comes after adding, so a keyword named in both lists ends up absent.
  for (const QString& keyword : engine::SplitKeywords(removed)) after.removeAll(keyword);
  return after;
}

QString EditKeywords(const QString& current, const QString& added, const QString& removed) {
  const QStringList before = engine::SplitKeywords(current);
  const QStringList after = EditKeywordList(before, added, removed);
  // Returning current keeps its own spacing, "a,b" stays "a,b" rather than being rejoined.
  return after == before ? current : engine::JoinKeywords(after);
}

QStringList KeywordsOfText(const QString& text, const QStringList& stored) {
  const QStringList pieces = engine::SplitKeywords(text);
  QStringList keywords;
  // At each piece, the stored keyword with the most pieces that match from here wins. Only
  // strictly longer matches replace the choice, so the first of equal length stays, and
  // single-piece stored keywords never change the result.
  for (qsizetype i = 0; i < pieces.size();) {
    qsizetype taken = 1;
    QString keyword = pieces.at(i);
    for (const QString& whole : stored) {
      const QStringList parts = engine::SplitKeywords(whole);
      // Near the end, mid yields fewer pieces than parts, so a stored keyword running past the
      // text does not match.
      if (parts.size() > taken && pieces.mid(i, parts.size()) == parts) {
        taken = parts.size();
        keyword = whole;
      }
    }
    keywords << keyword;
    i += taken;
  }
  return keywords;
}

}  // namespace vm::plan
