#pragma once
// Telling a file the built-in engine turned away as another format (which the
// choice auto hands on to the office) from one it refused as damaged.
#include <exception>

namespace vm::engines {

bool IsOtherFormat(const std::exception& failure);

}  // namespace vm::engines
