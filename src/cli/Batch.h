#pragma once
// Changing many files through one engine: each file is opened, changed all or
// nothing and saved, and a failure stays with its file. A file counts as done
// only once the engine has finished its saves.
#include <functional>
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
  bool noClobber = false;  // an output that exists is skipped, not replaced
  int jobs = 1;            // used only when the engine allows several threads
};

// Files go through `parallel` on several threads when there is one that allows
// it; a file it turns away as `deferred` says, and every file otherwise, goes
// through `whole`, on several threads only when it allows that itself.
struct BatchEngines {
  engine::Engine& whole;
  engine::Engine* parallel = nullptr;
  std::function<bool(const std::exception&)> deferred;
};

std::vector<FileResult> RunBatch(const BatchEngines& engines, const std::vector<Job>& jobs,
                                 const BatchSettings& settings, ProgressLine& progress);

}  // namespace vm::cli
