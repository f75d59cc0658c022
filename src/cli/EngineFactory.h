#pragma once
// The engine a run opens its files with.
#include <memory>

#include "cli/Options.h"
#include "engine/Engine.h"

namespace vm::cli {

std::unique_ptr<engine::Engine> MakeEngine(EngineChoice choice);

}  // namespace vm::cli
