#pragma once
#include <QIcon>

namespace vm {

// The program's own icon, from the pictures beside the executable.
QIcon ProgramIcon();

}  // namespace vm
