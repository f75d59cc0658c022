#pragma once
// The real office for the tests: one UnoBridge per test program, installed as
// the program's bridge, with a profile of the build's own and no pause after
// saving. It is shut down at the end, and no office may be left running.
#include <QString>

#include "office/uno/UnoBridge.h"

namespace vm::test {

office::UnoOptions TestOfficeOptions(const QString& profileName);
office::UnoBridge& TestOffice();
bool ProcessExists(long long pid);
// Kills the office of that bridge the way a crash would.
void KillOffice(office::UnoBridge& bridge);
// No .~lock.*# file in the folder.
bool NoLockFiles(const QString& folder);

}  // namespace vm::test
