#pragma once
// The property window's saved choices (read only), as `set --from-settings`
// takes them.
#include "cli/Options.h"

namespace vm::cli {

// Fills every property the command line left alone with the saved choice:
// "Change to:" with its text, "Use filename as title", or nothing for "Do not
// change". Throws vm::Failure when a saved value cannot be read.
void ApplySavedChoices(Options& options);

}  // namespace vm::cli
