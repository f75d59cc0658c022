#pragma once
// The built-in engine: opens an OpenDocument package in-process, changes
// only its meta.xml and copies every other entry as it is. With every kind it
// also takes text, presentation, drawing and the other OpenDocument packages,
// and flat XML files, whose office:meta element alone it replaces.
#include <memory>

#include "engine/Engine.h"
#include "engines/builtin/FileKind.h"

namespace vm::engines::builtin {

std::unique_ptr<engine::Engine> MakeBuiltinEngine(
    engine::KindSet kinds = engine::KindSet::Spreadsheets);

}  // namespace vm::engines::builtin
