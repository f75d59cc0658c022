#pragma once
// The built-in engine: opens an OpenDocument spreadsheet package in-process,
// changes only its meta.xml and copies every other entry as it is.
#include <memory>

#include "engine/Engine.h"

namespace vm::office {

std::unique_ptr<engine::Engine> MakeBuiltinEngine();

// Sets TZ to the zone file glibc reads anyway, when TZ is unset, so that
// libzip's time conversions stop looking at /etc/localtime for every entry.
// MakeBuiltinEngine does it; a program calls it first thing in main, while it
// has one thread, since setenv is not safe beside other threads' getenv.
void NameTheLocalTimeZone();

}  // namespace vm::office
