#pragma once
// What a run writes into one file: the one place that turns the user's
// choices (a text, a value made from the file, keywords added or removed,
// custom properties, a value typed for that file alone) and what the file
// holds now into the changes handed to an engine. The command line, the
// windows' run and their preview all ask here, so what a preview shows is
// what a run writes.
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "engine/CustomProperties.h"
#include "engine/Engine.h"

namespace vm::plan {

// How one property is to change. At most one of the ways is in force; where a
// caller sets more, text wins over format, format over the file name.
struct PropertyRule {
  std::optional<QString> text;    // this text
  std::optional<QString> format;  // built from fields (FormatFields.h)
  bool fromFileName = false;      // the file's name
  bool Changes() const { return text || format || fromFileName; }
  bool operator==(const PropertyRule&) const = default;
};

// Values typed for one file alone, by property; each wins over its rule for
// that file.
using OwnValues = std::map<engine::Property, QString>;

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
  // By source path, as the run names the file.
  std::map<QString, OwnValues> own;
  // Custom cells for one file alone (as customCells), by source path.
  std::map<QString, std::map<QString, QString>> ownCustom;
  bool operator==(const Edits&) const = default;
};

// One property whose value changes.
struct PropertyChange {
  engine::Property property;
  QString before, after;
  // Keywords: the keywords one by one, for an engine that keeps each whole.
  std::optional<QStringList> keywordList = {};
};

// A custom property set (after), removed (no after) or added (no before).
struct CustomChange {
  QString name;
  std::optional<engine::CustomValue> before, after;
};

// What a file holds now, as far as the plan needs it.
struct Current {
  engine::Properties properties;
  QString author;
  // The keywords one by one as the file keeps them (a keyword may hold a
  // comma); none: properties.keywords split by the keyword rule.
  std::optional<QStringList> keywords = {};
  engine::CustomProperties custom = {};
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

// The rule an Edits holds for one property.
PropertyRule& RuleFor(Edits& edits, engine::Property property);
const PropertyRule& RuleFor(const Edits& edits, engine::Property property);

// The properties that end up different from what the file at `path` holds,
// in the order Title, Subject, Keywords, Comments, Author. A property set to
// the value it has is no change. The keywords change as a list, so that no
// stored keyword is split. Throws FormatError for a format that is no format.
std::vector<PropertyChange> ChangesFor(const Edits& edits, const QString& path,
                                       const Current& current);

// The custom properties that end up different from `current`, by name: those
// of edits.custom and of edits.customCells, and those of edits.ownCustom for
// the file at `path`. Throws vm::Failure as TableCustomValue does.
std::vector<CustomChange> CustomChangesFor(const Edits& edits,
                                           const engine::CustomProperties& current,
                                           const QString& path = {});

engine::Changes ToEngineChanges(const std::vector<PropertyChange>& changes);
engine::CustomChanges ToEngineChanges(const std::vector<CustomChange>& changes);

// The four texts as they stand after changes: keywords joined by the keyword
// rule as an engine that keeps them one by one stores them.
engine::Properties After(engine::Properties properties, const std::vector<PropertyChange>& changes);

// What the file at `path` holds now, read from its open document as far as
// edits may change it.
Current CurrentOf(const engine::Document& document, const Edits& edits, const QString& path);

}  // namespace vm::plan
