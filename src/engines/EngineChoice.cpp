#include "engines/EngineChoice.h"

#include "engine/FailureTexts.h"
#include "engines/AutoEngine.h"
#include "engines/SafeOpen.h"
#include "engines/builtin/BuiltinEngine.h"
#include "shell/Settings.h"
#include "shell/SettingsKeys.h"

#ifdef VELLUMARK_HAVE_UNO
#include "engines/office/UnoEngine.h"
#endif

namespace vm::engines {
namespace {

// Stands in when this build carries no office engine.
class NoOfficeEngine final : public engine::Engine {
 public:
  std::unique_ptr<engine::Document> Open(const QString&) override {
    throw engine::OfficeMissing(engine::NoOfficeInBuildText());
  }
  void Start() override { throw engine::OfficeMissing(engine::NoOfficeInBuildText()); }
};

std::unique_ptr<engine::Engine> MakeOfficeEngine() {
#ifdef VELLUMARK_HAVE_UNO
  return CheckFilesBeforeOpening(office::MakeUnoEngine());
#else
  return std::make_unique<NoOfficeEngine>();
#endif
}

std::unique_ptr<engine::Engine>& Current() {
  // Empty until CurrentEngine or SetCurrentEngine fills it.
  static std::unique_ptr<engine::Engine> current;
  return current;
}

}  // namespace

EngineKind ChosenEngineKind() {
  // A variable that is unset or only whitespace falls back to the setting.
  QString choice = qEnvironmentVariable("VELLUMARK_ENGINE");
  if (choice.trimmed().isEmpty()) choice = ReadSetting(SettingsKey::kEngine, QString());
  choice = choice.trimmed();
  if (choice.compare(QLatin1String("builtin"), Qt::CaseInsensitive) == 0)
    return EngineKind::Builtin;
  if (choice.compare(QLatin1String("office"), Qt::CaseInsensitive) == 0) return EngineKind::Office;
  // Trimmed and compared without case: " Office " gives Office, while "fast" or an empty choice
  // gives Auto.
  return EngineKind::Auto;
}

std::unique_ptr<engine::Engine> MakeEngine(EngineKind kind, KindSet kinds) {
  switch (kind) {
    case EngineKind::Builtin:
      return builtin::MakeBuiltinEngine(kinds == KindSet::All
                                            ? engine::KindSet::All
                                            : engine::KindSet::Spreadsheets);
    case EngineKind::Office:
      return MakeOfficeEngine();
    case EngineKind::Auto:
      break;
  }
  // The built-in part is made with the same kinds; the office factory is passed, not called.
  return MakeAutoEngine(MakeEngine(EngineKind::Builtin, kinds), &MakeOfficeEngine);
}

KindSet ChosenKinds() {
  return ReadSetting(SettingsKey::kKinds, QString()).trimmed().compare(
             SettingsKey::kKindsAll, Qt::CaseInsensitive) == 0
             ? KindSet::All
             : KindSet::Spreadsheets;
}

engine::Engine& CurrentEngine() {
  // Made only while empty, so after SetCurrentEngine(nullptr) the next call rebuilds it from the
  // choices as they are then.
  if (!Current()) Current() = MakeEngine(ChosenEngineKind(), ChosenKinds());
  return *Current();
}

std::unique_ptr<engine::Engine> SetCurrentEngine(std::unique_ptr<engine::Engine> replacement) {
  // The previous engine goes back to the caller, who may restore it later.
  std::unique_ptr<engine::Engine> previous = std::move(Current());
  Current() = std::move(replacement);
  return previous;
}

}  // namespace vm::engines
