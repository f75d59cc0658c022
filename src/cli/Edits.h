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

// What the texts of edits take in a file's properties (limits::StoredBytes).
qint64 StoredBytes(const Edits& edits);

Edits EditsOf(const Options& options);

}  // namespace vm::cli
