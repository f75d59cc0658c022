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
};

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
