#include "cli/EngineFactory.h"

#include "engines/EngineChoice.h"
#include "engines/OtherFormat.h"

namespace vm::cli {
namespace {

engines::EngineKind KindOf(std::optional<EngineChoice> choice) {
  if (!choice) return engines::ChosenEngineKind();
  switch (*choice) {
    case EngineChoice::Builtin:
      return engines::EngineKind::Builtin;
    case EngineChoice::Office:
      return engines::EngineKind::Office;
    case EngineChoice::Auto:
      break;
  }
  return engines::EngineKind::Auto;
}

}  // namespace

EngineSet MakeEngines(std::optional<EngineChoice> choice) {
  const engines::EngineKind kind = KindOf(choice);
  EngineSet engines;
  // The command line takes every OpenDocument kind the built-in engine can
  // change; the windows keep to spreadsheets.
  engines.whole = engines::MakeEngine(kind, engines::Documents::EveryKind);
  // Auto's own engine works on one file at a time, since it may hand one to
  // the office; the files the built-in engine takes need not wait for that.
  if (kind == engines::EngineKind::Auto) {
    engines.parallel =
        engines::MakeEngine(engines::EngineKind::Builtin, engines::Documents::EveryKind);
    engines.deferred = &engines::IsOtherFormat;
  }
  return engines;
}

}  // namespace vm::cli
