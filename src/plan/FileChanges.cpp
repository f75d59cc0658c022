/*
 * Turns the user's Edits and what one file holds now into the changes an engine writes. CurrentOf
 * reads the open document only as far as the edits may change it. ChangesFor and CustomChangesFor
 * work out each property's new value from its rule, compare it with that reading and keep only
 * real differences. ToEngineChanges packs those differences for an engine, and After gives the
 * four texts as they will stand. Table cells pass through SameInSpreadsheet and TableCustomValue,
 * so a cell that a spreadsheet program only reformatted is no edit.
 */
#include "plan/FileChanges.h"

#include <utility>

#include "plan/FormatFields.h"
#include "plan/KeywordEdits.h"
#include "engine/Keywords.h"
#include "shell/Failure.h"

namespace vm::plan {
namespace {

// Carriage-return-plus-line-feed pairs are replaced before lone carriage returns, so each pair
// becomes one LF, not two: "a\r\nb\tc" becomes "a\nbc".
QString SpreadsheetForm(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.remove(QLatin1Char('\t'));
  return text;
}

// "VALUE:TYPE" with a known TYPE, as engine::ParseTypedText reads it.
bool NamesItsType(const QString& cell) {
  // The last colon is the one taken, so a value that itself holds colons is still split before its
  // type.
  const qsizetype colon = cell.lastIndexOf(u':');
  return colon >= 0 && engine::CustomTypeNamed(cell.mid(colon + 1)).has_value();
}

}  // namespace

// The plain comparison first spares building two copies when the texts are equal.
bool SameInSpreadsheet(const QString& a, const QString& b) {
  return a == b || SpreadsheetForm(a) == SpreadsheetForm(b);
}

std::optional<engine::CustomValue> TableCustomValue(
    const QString& name, const QString& cell, const std::optional<engine::CustomValue>& before) {
  // An empty cell gives no value, so the property is removed.
  if (cell.isEmpty()) return std::nullopt;
  // A cell that still reads as the stored value, even after a spreadsheet's reformatting, keeps
  // that value with its type.
  if (before && SameInSpreadsheet(cell, engine::TypedText(*before))) return before;
  // A cell with no known ":TYPE" suffix is tried as the stored type first. For a stored number,
  // "11" stays a number instead of being read as text.
  if (before && !NamesItsType(cell))
    if (const auto kept = engine::NormalizedCustomValue(before->type, cell))
      return engine::CustomValue{before->type, *kept};
  // Otherwise the cell must carry its own type. A cell that passes none of these tests ends in the
  // Failure below.
  if (const auto value = engine::ParseTypedText(cell)) return value;
  throw Failure(QStringLiteral("\"%1\" is no value of its type for the custom property \"%2\"")
                    .arg(cell, name));
}

// This reuses the const overload's switch; the edits are non-const here, so the caller may write
// to the rule it gets back.
PropertyRule& RuleFor(Edits& edits, engine::Property property) {
  return const_cast<PropertyRule&>(RuleFor(std::as_const(edits), property));
}

const PropertyRule& RuleFor(const Edits& edits, engine::Property property) {
  switch (property) {
    case engine::Property::Title:
      return edits.title;
    case engine::Property::Subject:
      return edits.subject;
    case engine::Property::Keywords:
      return edits.keywords;
    case engine::Property::Comments:
      // Comments breaks out to the return after the switch, which also answers any value outside
      // the listed cases.
      break;
    case engine::Property::Author:
      return edits.author;
  }
  return edits.comments;
}

std::vector<PropertyChange> ChangesFor(const Edits& edits, const QString& path,
                                       const Current& current) {
  // Besides the file-name fields, the current title, subject and comments go in, so a format such
  // as "{title}" sees the values from before this run.
  FieldValues fields = FileFields(path);
  fields.title = current.properties.title;
  fields.subject = current.properties.subject;
  fields.comments = current.properties.comments;
  const auto own = edits.own.find(path);
  std::vector<PropertyChange> changes;
  for (const engine::Property property : engine::kSettableProperties) {
    // The rule is copied so that a value typed for this file can replace it without touching
    // edits.
    PropertyRule rule = RuleFor(edits, property);
    if (own != edits.own.end())
      if (const auto value = own->second.find(property); value != own->second.end())
        rule = PropertyRule{.text = value->second, .format = {}, .fromFileName = false};
    const QString& before =
        property == engine::Property::Author ? current.author : current.properties[property];
    // With no rule, the value stays as it is; only keywords can still change, through the add and
    // remove lists.
    QString after = before;
    if (rule.text)
      after = *rule.text;
    else if (rule.format)
      after = ExpandFormat(*rule.format, fields);
    else if (rule.fromFileName)
      after = fields.name;
    // A table text that differs from the stored text only by spreadsheet reformatting counts as
    // unchanged. For keywords, this also suppresses the add and remove edits.
    const bool fromCell = edits.fromTable && rule.text && SameInSpreadsheet(after, before);
    if (property != engine::Property::Keywords) {
      if (after != before && !fromCell) changes.push_back({property, before, after});
      continue;
    }
    // The engine keeps keywords as a list: "a,b" and "a, b" are the same.
    const QStringList stored = current.keywords.value_or(engine::SplitKeywords(before));
    // A changed rule rebuilds the list from after, keeping stored comma keywords whole. For
    // example, stored ["north, south", "sales"] and after "north, south, sales" give the same
    // list; addKeywords "east" then appends "east".
    const QStringList list =
        EditKeywordList(rule.Changes() ? KeywordsOfText(after, stored) : stored, edits.addKeywords,
                        edits.removeKeywords);
    // Lists are compared rather than texts, so "a,b" against a stored "a, b" is no change.
    if (list != stored && !fromCell)
      changes.push_back(
          {property, before, EditKeywords(after, edits.addKeywords, edits.removeKeywords), list});
  }
  return changes;
}

// Properties not in changes leave their fields as engine::Changes starts them.
engine::Changes ToEngineChanges(const std::vector<PropertyChange>& changes) {
  engine::Changes out;
  for (const PropertyChange& change : changes) {
    switch (change.property) {
      case engine::Property::Title:
        out.title = change.after;
        break;
      case engine::Property::Subject:
        out.subject = change.after;
        break;
      case engine::Property::Keywords:
        out.keywords = change.after;
        out.keywordList = change.keywordList;
        break;
      case engine::Property::Comments:
        out.comments = change.after;
        break;
      case engine::Property::Author:
        out.author = change.after;
        break;
    }
  }
  return out;
}

// For each name in edits.custom, before is compared with the wanted value, so setting a property
// to the value it already has adds nothing.
std::vector<CustomChange> CustomChangesFor(const Edits& edits,
                                           const engine::CustomProperties& current,
                                           const QString& path) {
  std::vector<CustomChange> changes;
  for (const auto& [name, after] : edits.custom) {
    const std::optional<engine::CustomValue> before = engine::FindCustom(current, name);
    if (before != after) changes.push_back({name, before, after});
  }
  // The shared cells are copied so that this file's own cells override them by name for this file
  // only.
  std::map<QString, QString> cells = edits.customCells;
  if (const auto own = edits.ownCustom.find(path); own != edits.ownCustom.end())
    for (const auto& [name, cell] : own->second) cells[name] = cell;
  for (const auto& [name, cell] : cells) {
    const std::optional<engine::CustomValue> before = engine::FindCustom(current, name);
    const std::optional<engine::CustomValue> after = TableCustomValue(name, cell, before);
    if (before != after) changes.push_back({name, before, after});
  }
  return changes;
}

engine::CustomChanges ToEngineChanges(const std::vector<CustomChange>& changes) {
  engine::CustomChanges out;
  for (const CustomChange& change : changes) out[change.name] = change.after;
  return out;
}

}  // namespace vm::plan

namespace vm::plan {

engine::Properties After(engine::Properties properties,
                         const std::vector<PropertyChange>& changes) {
  for (const PropertyChange& change : changes) {
    // Author is skipped because it is not one of the four texts in engine::Properties.
    if (change.property == engine::Property::Author) continue;
    properties[change.property] =
        change.keywordList ? engine::JoinKeywords(*change.keywordList) : change.after;
  }
  return properties;
}

Current CurrentOf(const engine::Document& document, const Edits& edits, const QString& path) {
  const auto own = edits.own.find(path);
  const auto ownHas = [&](engine::Property property) {
    return own != edits.own.end() && own->second.count(property) > 0;
  };
  Current current;
  // The four texts are always read; the readings below depend on what the edits can change.
  current.properties = document.Read();
  // The author is history, and the keywords one by one and the custom
  // properties cost a reading of their own: each is read only where it may
  // change.
  if (edits.author.Changes() || ownHas(engine::Property::Author))
    current.author = document.ReadHistory().author;
  if (edits.keywords.Changes() || !edits.addKeywords.isEmpty() || !edits.removeKeywords.isEmpty() ||
      ownHas(engine::Property::Keywords))
    current.keywords = document.ReadKeywords();
  // Custom properties are read if any shared edit or cell exists, or this path has cells of its
  // own.
  if (!edits.custom.empty() || !edits.customCells.empty() || edits.ownCustom.count(path))
    current.custom = document.ReadCustom();
  return current;
}

}  // namespace vm::plan
