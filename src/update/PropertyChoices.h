#pragma once
// What the batch run reads from the property window for every file, so the run
// can be tested without widgets.
#include <QString>

#include "engine/Engine.h"
#include "plan/FileChanges.h"

namespace vm {

// The windows change the engine's properties, under the engine's names.
using engine::Property;

class PropertyChoices {
 public:
  virtual ~PropertyChoices() = default;
  // Title's "Use filename as title" (Option1).
  virtual bool UseFileNameAsTitle() const = 0;
  // The property's "Change to:" (Option3, Option4, Option15, Option17).
  virtual bool ChangeTo(Property property) const = 0;
  // The property's box (Text1, Text2, Text7, Text8), whole and untrimmed.
  virtual QString Text(Property property) const = 0;
  // The output folder box (Text13).
  virtual QString OutputFolder() const = 0;
  // Whether the boxes' texts are made from each file: "{stem}", "{name}" and
  // "{folder}" in them stand for the file's (plan/FormatFields.h).
  virtual bool TextsAreFormats() const { return false; }
  // What the run writes besides the four boxes: the author, keywords added
  // and removed, custom properties, and values typed for one file alone.
  virtual plan::Edits MoreEdits() const { return {}; }
};

// What a property's box writes: its text, or with TextsAreFormats a text
// made from each file.
plan::PropertyRule BoxRule(const QString& text, bool asFormat);

// Adds `more` (PropertyChoices::MoreEdits) to edits made from the boxes.
void AddMoreEdits(plan::Edits& edits, const plan::Edits& more);

// What the choices write, as the plan takes it: "Use filename as title" wins
// over the title's "Change to:"; a property not to be changed has no rule.
plan::Edits EditsOf(const PropertyChoices& choices);

// What the run shows while it works: the property window's progress bar and
// pointer.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void SetProgressValue(double percent) = 0;
  virtual void SetProgressText(const QString& text) = 0;
  virtual void SetHourglass(bool on) = 0;
};

}  // namespace vm
