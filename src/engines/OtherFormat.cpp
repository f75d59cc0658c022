#include "engines/OtherFormat.h"

#include "engine/EngineFailures.h"
#include "engines/builtin/OdfPackage.h"

namespace vm::engines {

bool IsOtherFormat(const std::exception& failure) {
  return dynamic_cast<const engine::OtherFormatFailure*>(&failure) != nullptr;
}

}  // namespace vm::engines
