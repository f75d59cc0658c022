#pragma once
// Telling a file the built-in engine turned away as another format that an
// office may still open as a spreadsheet (which the choice auto hands on to
// the office) from one it refused as damaged or as another kind of document.
#include <exception>

namespace vm::engines {

bool IsOtherFormat(const std::exception& failure);

}  // namespace vm::engines
