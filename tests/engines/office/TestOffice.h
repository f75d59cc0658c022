#pragma once
// The real office for the tests: one UnoEngine per test program, installed as
// the program's engine, with a profile of the build's own and no pause after
// saving. It is shut down at the end, and no office may be left running.
#include <QString>

#include "engines/office/UnoEngine.h"

namespace vm::test {

engines::office::UnoOptions TestOfficeOptions(const QString& profileName);
engines::office::UnoEngine& TestOffice();
bool ProcessExists(long long pid);
// How long an office that was ended or killed may take to go: minutes on a
// loaded machine are a failure, seconds are not.
constexpr int kOfficeGoneBoundMs = 60000;
// Kills the office of that engine the way a crash would, and waits until it
// has gone.
void KillOffice(engines::office::UnoEngine& engine);
// Polls until the process is gone, at most timeoutMs; true when it is.
bool WaitUntilGone(long long pid, int timeoutMs = kOfficeGoneBoundMs);
// No .~lock.*# file in the folder.
bool NoLockFiles(const QString& folder);

}  // namespace vm::test
