#pragma once
// The office engine only gets files it can survive: each one first passes the
// built-in engine's safety checks (a regular file, a sane size, no ZIP bomb),
// and a file that fails them is refused in words without reaching the office.
// A signed package is told as signed, as the built-in engine reads it.
#include <memory>

#include "engine/Engine.h"

namespace vm::engines {

// An engine whose Open checks the file first, and whose documents say
// whether they are signed.
std::unique_ptr<engine::Engine> CheckFilesBeforeOpening(std::unique_ptr<engine::Engine> inner);

}  // namespace vm::engines
