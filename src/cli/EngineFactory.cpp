#include "cli/EngineFactory.h"

#include "office/EngineChoice.h"
#include "office/builtin/BuiltinEngine.h"
#include "office/builtin/OdfPackage.h"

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
    engines.parallel = office::MakeBuiltinEngine();
    engines.deferred = [](const std::exception& e) {
      return dynamic_cast<const office::builtin::OtherFormatFailure*>(&e) != nullptr;
    };
  }
  return engines;
}

}  // namespace vm::cli
