#pragma once
// Keywords one by one, by the engines' keyword rule (engine/Keywords.h):
// adding and removing work on the list, so that every keyword the command line
// does not name stays exactly as it was.
#include <QString>

namespace vm::cli {

// The current keywords with those of `added` appended that are not there yet
// (compared exactly), then those of `removed` taken out. Returns `current`
// unchanged, character for character, when the list does not change, so a
// document whose keywords are already right is not rewritten.
QString EditKeywords(const QString& current, const QString& added, const QString& removed);

}  // namespace vm::cli
