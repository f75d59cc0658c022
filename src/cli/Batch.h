#pragma once
// Changing many files through one engine: each file is opened, changed all or
// nothing and saved, and a failure stays with its file. A file counts as done
// only once the engine has finished its saves.
#include <vector>

#include "cli/Edits.h"
#include "cli/Progress.h"
#include "cli/Results.h"
#include "cli/Targets.h"
#include "engine/Engine.h"

namespace vm::cli {

struct Job {
  Target target;
  Edits edits;
};

struct BatchSettings {
  bool dryRun = false;
  bool inPlace = false;
  bool refuseSigned = false;
  bool keepMtime = false;
  int jobs = 1;  // used only when the engine allows several threads
};

std::vector<FileResult> RunBatch(engine::Engine& engine, const std::vector<Job>& jobs,
                                 const BatchSettings& settings, ProgressLine& progress);

}  // namespace vm::cli
