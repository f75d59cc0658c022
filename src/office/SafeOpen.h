#pragma once
// The office engine only gets files it can survive: each one first passes the
// built-in engine's safety checks (a regular file, a sane size, no ZIP bomb),
// and a file that fails them is refused in words without reaching the office.
#include <memory>

#include "engine/Engine.h"
#include "update/OfficeBridge.h"

namespace vm::office {

// An engine whose Open checks the file first.
std::unique_ptr<engine::Engine> CheckFilesBeforeOpening(std::unique_ptr<engine::Engine> inner);

// The same for the office bridge's objects: the desktop's load checks a local
// file before the office sees it. The bridge is used, not owned, when owner is
// null.
std::unique_ptr<OfficeBridge> CheckFilesBeforeLoading(OfficeBridge& inner,
                                                      std::unique_ptr<OfficeBridge> owner = {});

// The check itself: throws vm::Failure saying why path is refused.
void CheckFileIsSafe(const QString& path);

}  // namespace vm::office
