#pragma once
// Long operations call Yield at fixed points so the window keeps repainting and
// taking input. Tests hook it to act in the middle of such an operation.
#include <functional>

namespace vm {

void Yield();
// Waits for events (never spinning) for at most the given milliseconds.
void WaitForEvents(int maxMilliseconds);
// Runs after the pending events of every Yield; an empty function removes it.
// Returns the hook it replaces.
std::function<void()> SetYieldHook(std::function<void()> hook);

}  // namespace vm
