#pragma once
// Module Writer: the office's name-and-value records.
#include "update/OfficeBridge.h"

namespace vm {

// Asks a service manager of its own for an empty record and fills it. Catches
// nothing: a failure goes to the caller's step.
bridge::PropertyValue MakePropertyValue(const QString& name, const bridge::Any& value);

}  // namespace vm
