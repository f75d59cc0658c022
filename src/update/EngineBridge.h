#pragma once
// The office objects over a document engine: what lets the windows' run keep
// its numbered steps, texts and failure chain whichever engine does the work.
#include <functional>
#include <memory>

#include "engine/Engine.h"
#include "update/OfficeBridge.h"

namespace vm::bridge {

// engine is asked for on every use, so that it may be replaced between runs.
std::unique_ptr<OfficeBridge> MakeEngineBridge(std::function<engine::Engine&()> engine);

}  // namespace vm::bridge
