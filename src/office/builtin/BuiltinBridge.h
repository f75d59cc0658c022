#pragma once
// The office bridge without an office: documents are opened, changed and saved
// in-process, as packages.
#include <memory>

#include "update/OfficeBridge.h"

namespace vm::office {

std::unique_ptr<OfficeBridge> MakeBuiltinBridge();

}  // namespace vm::office
