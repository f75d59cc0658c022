#pragma once
// Which implementation of the office bridge the program uses: the per-user
// setting "Engine" ("office" or "builtin"; absent means "office"), overridden
// for one run by the environment variable VELLUMARK_ENGINE.
#include <QString>
#include <memory>

#include "update/OfficeBridge.h"

namespace vm::office {

enum class EngineKind { Office, Builtin };

EngineKind ChosenEngine();
std::unique_ptr<OfficeBridge> MakeBridge(EngineKind kind);

}  // namespace vm::office
