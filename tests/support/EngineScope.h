#pragma once
// Installs an engine as the one the windows use, for the lifetime of the
// scope, and puts the previous one back.
#include <memory>

#include "engine/Engine.h"
#include "engines/EngineChoice.h"

namespace vm::test {

class EngineScope {
 public:
  explicit EngineScope(std::unique_ptr<engine::Engine> engine)
      : previous_(engines::SetCurrentEngine(std::move(engine))) {}
  ~EngineScope() { engines::SetCurrentEngine(std::move(previous_)); }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

 private:
  std::unique_ptr<engine::Engine> previous_;
};

}  // namespace vm::test
