/*
 * True only for an OtherFormatFailure whose mayBeSpreadsheet says an office may open it.
 */
#include "engines/OtherFormat.h"

#include "engine/EngineFailures.h"

namespace vm::engines {

bool IsOtherFormat(const std::exception& failure) {
  const auto* other = dynamic_cast<const engine::OtherFormatFailure*>(&failure);
  return other && other->mayBeSpreadsheet();
}

}  // namespace vm::engines
