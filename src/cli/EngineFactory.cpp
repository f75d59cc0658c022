#include "cli/EngineFactory.h"

#include "office/EngineChoice.h"
#include "office/OtherFormat.h"

namespace vm::cli {
namespace {

office::EngineKind KindOf(std::optional<EngineChoice> choice) {
  if (!choice) return office::ChosenEngineKind();
  switch (*choice) {
    case EngineChoice::Builtin:
      return office::EngineKind::Builtin;
    case EngineChoice::Office:
      return office::EngineKind::Office;
    case EngineChoice::Auto:
      break;
  }
  return office::EngineKind::Auto;
}

}  // namespace

EngineSet MakeEngines(std::optional<EngineChoice> choice) {
  const office::EngineKind kind = KindOf(choice);
  EngineSet engines;
  engines.whole = office::MakeEngine(kind);
  // Auto's own engine works on one file at a time, since it may hand one to
  // the office; spreadsheet packages need not wait for that.
  if (kind == office::EngineKind::Auto) {
    engines.parallel = office::MakeEngine(office::EngineKind::Builtin);
    engines.deferred = &office::IsOtherFormat;
  }
  return engines;
}

}  // namespace vm::cli
