#pragma once
// The built-in engine: opens an OpenDocument spreadsheet package in-process,
// changes only its meta.xml and copies every other entry as it is.
#include <memory>

#include "engine/Engine.h"

namespace vm::engines::builtin {

std::unique_ptr<engine::Engine> MakeBuiltinEngine();

}  // namespace vm::engines::builtin
