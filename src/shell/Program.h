#pragma once
// Ending the program: closing either window or a failed office check ends it at
// once, after what the program started (an office process) has been ended.
#include <functional>

namespace vm {

// Runs before the program ends (for instance the office bridge's shutdown).
void AtProgramEnd(std::function<void()> action);
[[noreturn]] void EndProgram(int exitCode);
// Tests replace the final exit; the replacement must not return normally
// (throw), or EndProgram aborts. Returns the replacement it replaces.
std::function<void(int)> SetProgramExitForTest(std::function<void(int)> exit);

}  // namespace vm
