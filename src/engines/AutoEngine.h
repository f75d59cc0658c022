#pragma once
// The engine of the choice "auto": a spreadsheet package, judged by its
// content, goes through the built-in engine; any other file through the
// office, made on first need. A damaged or encrypted package keeps the
// built-in engine's refusal: the office could do no better with it.
#include <functional>
#include <memory>

#include "engine/Engine.h"

namespace vm::engines {

std::unique_ptr<engine::Engine> MakeAutoEngine(
    std::unique_ptr<engine::Engine> builtin,
    std::function<std::unique_ptr<engine::Engine>()> makeOffice);

}  // namespace vm::engines
