#pragma once
// Module IsInstalled: start-up's check that the chosen engine can work. Only
// the choice "office" needs an office at start-up.
#include <QString>

namespace vm {

// Silent when the engine can work (for "office": the office answers). Otherwise tells the user the
// office is required, offers its download page, and returns false: the program must end then,
// whatever the answer. Never shows the error box.
bool CheckOfficeInstalled();

// The message shown when the office cannot be reached.
QString OfficeMissingText();

}  // namespace vm
