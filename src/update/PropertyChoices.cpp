/*
 * Turns the property window's choices into plan::Edits. Each property whose "Change to:" is
 * selected gets a rule from its box, as plain text or as a format. The file-name title rule then
 * replaces any title rule. MoreEdits is laid over the result last.
 */
#include "update/PropertyChoices.h"

namespace vm {

plan::PropertyRule BoxRule(const QString& text, bool asFormat) {
  plan::PropertyRule rule;
  if (asFormat)
    rule.format = text;
  else
    rule.text = text;
  return rule;
}

void AddMoreEdits(plan::Edits& edits, const plan::Edits& more) {
  // The author is taken only if it changes. The other fields are replaced whole, even when empty.
  if (more.author.Changes()) edits.author = more.author;
  edits.addKeywords = more.addKeywords;
  edits.removeKeywords = more.removeKeywords;
  edits.custom = more.custom;
  edits.customCells = more.customCells;
  edits.own = more.own;
  edits.ownCustom = more.ownCustom;
}

plan::Edits EditsOf(const PropertyChoices& choices) {
  plan::Edits edits;
  const bool asFormat = choices.TextsAreFormats();
  for (const Property property : engine::kProperties)
    if (choices.ChangeTo(property))
      plan::RuleFor(edits, property) = BoxRule(choices.Text(property), asFormat);
  if (choices.UseFileNameAsTitle())
    edits.title = plan::PropertyRule{.text = {}, .format = {}, .fromFileName = true};
  AddMoreEdits(edits, choices.MoreEdits());
  return edits;
}

}  // namespace vm
