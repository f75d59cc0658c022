#pragma once
// Keywords one by one, by the engines' keyword rule (engine/Keywords.h):
// adding and removing work on the list, so that every keyword the command line
// does not name stays exactly as it was.
#include <QString>
#include <QStringList>

namespace vm::plan {

// The current keywords with those of `added` appended that are not there yet
// (compared exactly), then those of `removed` taken out. Returns `current`
// unchanged, character for character, when the list does not change, so a
// document whose keywords are already right is not rewritten.
QString EditKeywords(const QString& current, const QString& added, const QString& removed);

// The same on the keywords one by one: a stored keyword that holds a comma
// stays whole.
QStringList EditKeywordList(const QStringList& current, const QString& added,
                            const QString& removed);

// The keywords of a Keywords text by the keyword rule, except that the pieces
// of a stored keyword that holds a comma, met in a row, stay that keyword:
// the text export wrote of "north, south" and "sales" gives them back as two
// keywords, not three.
QStringList KeywordsOfText(const QString& text, const QStringList& stored);

}  // namespace vm::plan
