#include "shell/Program.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vm {
namespace {
std::vector<std::function<void()>>& EndActions() {
  static std::vector<std::function<void()>> actions;
  return actions;
}
std::function<void(int)>& ExitOverride() {
  static std::function<void(int)> exit;
  return exit;
}
}  // namespace

void AtProgramEnd(std::function<void()> action) { EndActions().push_back(std::move(action)); }

void EndProgram(int exitCode) {
  // Run each action once, even if EndProgram is reached again from inside one.
  auto actions = std::move(EndActions());
  EndActions().clear();
  for (auto& action : actions) {
    try {
      action();
    } catch (...) {
    }
  }
  if (ExitOverride()) ExitOverride()(exitCode);
  std::fflush(nullptr);
  // Settings are already on disk and nothing else is pending: end without
  // unwinding a run that may be in progress inside a yield.
  std::_Exit(exitCode);
}

std::function<void(int)> SetProgramExitForTest(std::function<void(int)> exit) {
  return std::exchange(ExitOverride(), std::move(exit));
}

}  // namespace vm
