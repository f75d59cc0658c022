#pragma once
// The commands. Each returns the exit status; usage
// mistakes found on the way (an output clash, an unreadable CSV) throw
// UsageError before any file is written.
#include <cstdio>
#include <functional>
#include <memory>

#include "cli/EngineFactory.h"
#include "cli/Options.h"

namespace vm::cli {

struct Streams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool progress = false;  // draw the progress line on err
};

// Made only when a command needs to open files, so usage errors come first
// and never wait for an office to start.
using EngineMaker = std::function<EngineSet()>;

int RunShow(const Options& options, const EngineMaker& makeEngine, const Streams& streams);
int RunExport(const Options& options, const EngineMaker& makeEngine, const Streams& streams);
int RunSet(const Options& options, const EngineMaker& makeEngine, const Streams& streams);
int RunImport(const Options& options, const EngineMaker& makeEngine, const Streams& streams);
// Takes back a run of set or import, or lists the kept runs.
int RunUndo(const Options& options, const Streams& streams);

}  // namespace vm::cli
