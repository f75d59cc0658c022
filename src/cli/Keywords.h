#pragma once
// Keywords one by one: a Keywords text stands for a list, split at commas with
// blanks around each trimmed and empty pieces dropped, and is written back
// joined by ", ". Adding and removing work on that list so that every keyword
// the command line does not name stays exactly as it was.
#include <QString>
#include <QStringList>

namespace vm::cli {

QStringList SplitKeywords(const QString& text);
QString JoinKeywords(const QStringList& keywords);

// The current keywords with those of `added` appended that are not there yet
// (compared exactly), then those of `removed` taken out. Returns `current`
// unchanged, character for character, when the list does not change, so a
// document whose keywords are already right is not rewritten.
QString EditKeywords(const QString& current, const QString& added, const QString& removed);

}  // namespace vm::cli
