/*
 * Picks and holds the one office bridge the program uses. ChosenEngine reads the choice and
 * MakeBridge builds the matching bridge, or one that refuses with a reason when the build lacks
 * it. bridge() builds it on its first call and keeps it in a function-local slot, which SetBridge
 * swaps.
 */
#include "office/Engines.h"

#include "office/SafeOpen.h"
#include "shell/Failure.h"
#include "shell/Settings.h"

#ifdef VELLUMARK_HAVE_UNO
#include "office/uno/UnoBridge.h"
#endif
#ifdef VELLUMARK_HAVE_BUILTIN
#include "office/builtin/BuiltinBridge.h"
#endif

namespace vm::office {
namespace {

// Stands in when this build carries no implementation of the chosen engine.
class MissingBridge final : public OfficeBridge {
 public:
  explicit MissingBridge(QString why) : why_(std::move(why)) {}
  std::shared_ptr<ServiceManager> CreateServiceManager() override { throw Failure(why_); }
  double PauseAfterSaveSeconds() const override { return 0; }

 private:
  QString why_;
};

// The slot behind bridge() and SetBridge: empty until the first bridge() call or a SetBridge.
std::unique_ptr<OfficeBridge>& Current() {
  static std::unique_ptr<OfficeBridge> current;
  return current;
}

}  // namespace

EngineKind ChosenEngine() {
  // The environment variable wins when non-empty. The setting is read only otherwise, with
  // "office" when it is absent.
  QString choice = qEnvironmentVariable("VELLUMARK_ENGINE");
  if (choice.isEmpty()) choice = ReadSetting(QStringLiteral("Engine"), QStringLiteral("office"));
  // Trimmed and case-insensitive, so " BuiltIn " picks the built-in engine. Any other text, such
  // as "uno", picks the office.
  return choice.trimmed().compare(QStringLiteral("builtin"), Qt::CaseInsensitive) == 0
             ? EngineKind::Builtin
             : EngineKind::Office;
}

std::unique_ptr<OfficeBridge> MakeBridge(EngineKind kind) {
  if (kind == EngineKind::Builtin) {
#ifdef VELLUMARK_HAVE_BUILTIN
    return MakeBuiltinBridge();
#else
    return std::make_unique<MissingBridge>(
        QStringLiteral("The built-in engine is not part of this build."));
#endif
  }
#ifdef VELLUMARK_HAVE_UNO
  // The reference is taken before the move because the move empties office. The wrapper then calls
  // through inner and keeps office alive as its owner.
  std::unique_ptr<OfficeBridge> office = MakeUnoBridge();
  OfficeBridge& inner = *office;
  return CheckFilesBeforeLoading(inner, std::move(office));
#else
  return std::make_unique<MissingBridge>(
      QStringLiteral("The office bridge is not part of this build."));
#endif
}

OfficeBridge& bridge() {
  // Built once; later calls return the same object until SetBridge replaces it.
  if (!Current()) Current() = MakeBridge(ChosenEngine());
  return *Current();
}

// Returns the old bridge so a caller can put it back. Passing null makes the next bridge() build a
// new one from ChosenEngine.
std::unique_ptr<OfficeBridge> SetBridge(std::unique_ptr<OfficeBridge> replacement) {
  std::unique_ptr<OfficeBridge> previous = std::move(Current());
  Current() = std::move(replacement);
  return previous;
}

}  // namespace vm::office
