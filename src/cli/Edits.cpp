#include "cli/Edits.h"

#include <utility>

#include "cli/FormatFields.h"
#include "cli/InputLimits.h"
#include "cli/Keywords.h"
#include "engine/Keywords.h"
#include "shell/Failure.h"

namespace vm::cli {
namespace {

QString SpreadsheetForm(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.remove(QLatin1Char('\t'));
  return text;
}

// "VALUE:TYPE" with a known TYPE, as engine::ParseTypedText reads it.
bool NamesItsType(const QString& cell) {
  const qsizetype colon = cell.lastIndexOf(u':');
  return colon >= 0 && engine::CustomTypeNamed(cell.mid(colon + 1)).has_value();
}

}  // namespace

bool SameInSpreadsheet(const QString& a, const QString& b) {
  return a == b || SpreadsheetForm(a) == SpreadsheetForm(b);
}

std::optional<engine::CustomValue> TableCustomValue(
    const QString& name, const QString& cell, const std::optional<engine::CustomValue>& before) {
  if (cell.isEmpty()) return std::nullopt;
  if (before && SameInSpreadsheet(cell, engine::TypedText(*before))) return before;
  if (before && !NamesItsType(cell))
    if (const auto kept = engine::NormalizedCustomValue(before->type, cell))
      return engine::CustomValue{before->type, *kept};
  if (const auto value = engine::ParseTypedText(cell)) return value;
  throw Failure(QStringLiteral("\"%1\" is no value of its type for the custom property \"%2\"")
                    .arg(cell, name));
}

qint64 StoredBytes(const Edits& edits) {
  qint64 bytes = 0;
  for (const engine::Property property : engine::kSettableProperties) {
    const PropertyRule& rule = RuleFor(edits, property);
    bytes += limits::StoredBytes(rule.text.value_or(QString())) +
             limits::StoredBytes(rule.format.value_or(QString()));
  }
  bytes += limits::StoredBytes(edits.addKeywords);
  for (const auto& [name, value] : edits.custom)
    bytes += limits::StoredBytes(name) + (value ? limits::StoredBytes(value->text) : 0);
  for (const auto& [name, cell] : edits.customCells)
    bytes += limits::StoredBytes(name) + limits::StoredBytes(cell);
  return bytes;
}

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
      break;
    case engine::Property::Author:
      return edits.author;
  }
  return edits.comments;
}

Edits EditsOf(const Options& options) {
  return Edits{options.title,
               options.subject,
               options.keywords,
               options.comments,
               options.author,
               options.addKeywords,
               options.removeKeywords,
               options.custom,
               {},
               false};
}

std::vector<PropertyChange> ChangesFor(const Edits& edits, const QString& path,
                                       const engine::Properties& current,
                                       const QString& currentAuthor,
                                       const std::optional<QStringList>& storedKeywords) {
  FieldValues fields = FileFields(path);
  fields.title = current.title;
  fields.subject = current.subject;
  fields.comments = current.comments;
  std::vector<PropertyChange> changes;
  for (const engine::Property property : engine::kSettableProperties) {
    const PropertyRule& rule = RuleFor(edits, property);
    const QString& before =
        property == engine::Property::Author ? currentAuthor : current[property];
    QString after = before;
    if (rule.text)
      after = *rule.text;
    else if (rule.format)
      after = ExpandFormat(*rule.format, fields);
    else if (rule.fromFileName)
      after = fields.name;
    const bool fromCell = edits.fromTable && rule.text && SameInSpreadsheet(after, before);
    if (property != engine::Property::Keywords) {
      if (after != before && !fromCell) changes.push_back({property, before, after});
      continue;
    }
    // The engine keeps keywords as a list: "a,b" and "a, b" are the same.
    const QStringList stored = storedKeywords.value_or(engine::SplitKeywords(before));
    const QStringList list =
        EditKeywordList(rule.Changes() ? KeywordsOfText(after, stored) : stored, edits.addKeywords,
                        edits.removeKeywords);
    if (list != stored && !fromCell)
      changes.push_back(
          {property, before, EditKeywords(after, edits.addKeywords, edits.removeKeywords), list});
  }
  return changes;
}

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

std::vector<CustomChange> CustomChangesFor(const Edits& edits,
                                           const engine::CustomProperties& current) {
  std::vector<CustomChange> changes;
  for (const auto& [name, after] : edits.custom) {
    const std::optional<engine::CustomValue> before = engine::FindCustom(current, name);
    if (before != after) changes.push_back({name, before, after});
  }
  for (const auto& [name, cell] : edits.customCells) {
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

}  // namespace vm::cli
