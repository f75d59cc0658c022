#pragma once
// What one run of the command line does to every file's properties: its
// options as the plan's edits (plan/FileChanges.h says what they write).
#include <QString>

#include "cli/Options.h"
#include "plan/FileChanges.h"

namespace vm::cli {

using plan::CustomChange;
using plan::Edits;
using plan::PropertyChange;


Edits EditsOf(const Options& options);

}  // namespace vm::cli
