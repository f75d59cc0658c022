#pragma once
// The engines a run opens its files with.
#include <functional>
#include <memory>
#include <optional>

#include "cli/Options.h"
#include "engine/Engine.h"
#include "engine/EngineKind.h"

namespace vm::cli {

// Many files go through `parallel` on several threads when it allows that. A
// file it turns away as `deferred` says (a format only the office converts) is
// then worked on through `whole`, one at a time. Without a parallel engine,
// `whole` does everything.
struct EngineSet {
  std::unique_ptr<engine::Engine> whole;
  std::unique_ptr<engine::Engine> parallel;
  std::function<bool(const std::exception&)> deferred;
};

// The choice given, or without one the program's own (the setting "Engine",
// or VELLUMARK_ENGINE; auto when neither says).
EngineSet MakeEngines(std::optional<engine::EngineKind> choice);

}  // namespace vm::cli
