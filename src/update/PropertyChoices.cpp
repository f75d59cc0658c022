#include "update/PropertyChoices.h"

namespace vm {

plan::Edits EditsOf(const PropertyChoices& choices) {
  plan::Edits edits;
  for (const Property property : engine::kProperties)
    if (choices.ChangeTo(property)) plan::RuleFor(edits, property).text = choices.Text(property);
  if (choices.UseFileNameAsTitle()) edits.title = plan::PropertyRule{.text = {}, .format = {}, .fromFileName = true};
  return edits;
}

}  // namespace vm
