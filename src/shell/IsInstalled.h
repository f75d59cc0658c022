#pragma once
// Module IsInstalled: start-up's check that the office can be reached.
#include <QString>

namespace vm {

// Silent when the office answers. Otherwise tells the user the office is
// required, offers its download page, and returns false: the program must end
// then, whatever the answer. Never shows the error box.
bool CheckOfficeInstalled();

// The message shown when the office cannot be reached.
QString OfficeMissingText();

}  // namespace vm
