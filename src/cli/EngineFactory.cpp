#include "cli/EngineFactory.h"

#include "engines/EngineChoice.h"
#include "engines/OtherFormat.h"

namespace vm::cli {
EngineSet MakeEngines(std::optional<engine::EngineKind> choice) {
  const engine::EngineKind kind = choice.value_or(engines::ChosenEngineKind());
  EngineSet engines;
  // The command line takes every OpenDocument kind the built-in engine can
  // change; the windows keep to spreadsheets.
  engines.whole = engines::MakeEngine(kind, engine::KindSet::All);
  // Auto's own engine works on one file at a time, since it may hand one to
  // the office; the files the built-in engine takes need not wait for that.
  if (kind == engine::EngineKind::Auto) {
    engines.parallel =
        engines::MakeEngine(engine::EngineKind::Builtin, engine::KindSet::All);
    engines.deferred = &engines::IsOtherFormat;
  }
  return engines;
}

}  // namespace vm::cli
