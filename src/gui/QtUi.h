#pragma once
// The desktop side of the Ui seam: Qt's message boxes and dialogs,
// QDesktopServices.
#include <memory>

#include "shell/Ui.h"

namespace vm {

std::unique_ptr<Ui> MakeQtUi();

}  // namespace vm
