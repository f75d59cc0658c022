#pragma once
// The Ui seam without windows: what the shared code would show in a box goes
// to stderr, and nothing waits for a person.
#include <memory>

#include "shell/Ui.h"

namespace vm::cli {

std::unique_ptr<Ui> MakeConsoleUi();

}  // namespace vm::cli
