#pragma once
// What one run does to every file's properties, and the changes that makes
// for one file given what it holds now.
#include <QString>
#include <vector>

#include "cli/Options.h"
#include "cli/Results.h"
#include "engine/Engine.h"

namespace vm::cli {

struct Edits {
  PropertyRule title, subject, keywords, comments, author;
  QString addKeywords, removeKeywords;
  engine::CustomChanges custom;
};

Edits EditsOf(const Options& options);
// The rule an Edits holds for one property.
PropertyRule& RuleFor(Edits& edits, engine::Property property);
const PropertyRule& RuleFor(const Edits& edits, engine::Property property);

// The properties that end up different from `current` and `currentAuthor`,
// in the order Title, Subject, Keywords, Comments, Author. A property set to
// the value it has is no change.
std::vector<PropertyChange> ChangesFor(const Edits& edits, const QString& path,
                                       const engine::Properties& current,
                                       const QString& currentAuthor);

engine::Changes ToEngineChanges(const std::vector<PropertyChange>& changes);

// The custom properties that end up different from `current`, by name.
std::vector<CustomChange> CustomChangesFor(const Edits& edits,
                                           const engine::CustomProperties& current);
engine::CustomChanges ToEngineChanges(const std::vector<CustomChange>& changes);

}  // namespace vm::cli
