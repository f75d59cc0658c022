#pragma once
// What one run does to every file's properties, and the changes that makes
// for one file given what it holds now.
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "cli/Options.h"
#include "cli/Results.h"
#include "engine/Engine.h"

namespace vm::cli {

struct Edits {
  PropertyRule title, subject, keywords, comments, author;
  QString addKeywords, removeKeywords;
  engine::CustomChanges custom;
  // An edited table's custom cells by name, as they stand: what each means
  // depends on the value the file holds (TableCustomValue).
  std::map<QString, QString> customCells;
  // Texts from an edited table: one that differs from the stored text only
  // as spreadsheet programs change text (SameInSpreadsheet) is no edit.
  bool fromTable = false;
};

// True when a and b differ only as spreadsheet programs change a cell's
// text: they drop tabs and carriage returns, and turn line ends into LF.
bool SameInSpreadsheet(const QString& a, const QString& b);

// What a table's cell for the custom property `name` sets, given the value
// the file holds (`before`): none for an empty cell (the property goes); the
// stored value for the cell export wrote of it (also as a spreadsheet
// program gives it back); the stored type for a cell without ":TYPE" that
// is a value of that type ("11" for a number stays a number); else the cell
// read as VALUE[:TYPE]. Throws vm::Failure for a cell that is no value of
// its type.
std::optional<engine::CustomValue> TableCustomValue(
    const QString& name, const QString& cell, const std::optional<engine::CustomValue>& before);

// What the texts of edits take in a file's properties (limits::StoredBytes).
qint64 StoredBytes(const Edits& edits);

Edits EditsOf(const Options& options);
// The rule an Edits holds for one property.
PropertyRule& RuleFor(Edits& edits, engine::Property property);
const PropertyRule& RuleFor(const Edits& edits, engine::Property property);

// The properties that end up different from `current` and `currentAuthor`,
// in the order Title, Subject, Keywords, Comments, Author. A property set to
// the value it has is no change.
// storedKeywords: the keywords one by one as the file keeps them (a keyword
// may hold a comma); none: current.keywords split by the keyword rule. The
// keywords change as a list, so that no stored keyword is split.
std::vector<PropertyChange> ChangesFor(
    const Edits& edits, const QString& path, const engine::Properties& current,
    const QString& currentAuthor, const std::optional<QStringList>& storedKeywords = std::nullopt);

engine::Changes ToEngineChanges(const std::vector<PropertyChange>& changes);

// The custom properties that end up different from `current`, by name: those
// of edits.custom and of edits.customCells. Throws vm::Failure as
// TableCustomValue does.
std::vector<CustomChange> CustomChangesFor(const Edits& edits,
                                           const engine::CustomProperties& current);
engine::CustomChanges ToEngineChanges(const std::vector<CustomChange>& changes);

}  // namespace vm::cli
