#include "engines/SafeOpen.h"

#include "engine/LocalPath.h"
#include "engines/builtin/PackageSafety.h"

namespace vm::engines {
namespace {

class CheckingEngine final : public engine::Engine {
 public:
  explicit CheckingEngine(std::unique_ptr<engine::Engine> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    builtin::CheckPackageIsSafe(engine::LocalPath(path));
    return inner_->Open(path);
  }
  void Start() override { inner_->Start(); }
  bool ThreadSafe() const override { return inner_->ThreadSafe(); }
  std::vector<engine::LateFailure> FinishSaves() override { return inner_->FinishSaves(); }
  void Shutdown() override { inner_->Shutdown(); }

 private:
  std::unique_ptr<engine::Engine> inner_;
};

}  // namespace

std::unique_ptr<engine::Engine> CheckFilesBeforeOpening(std::unique_ptr<engine::Engine> inner) {
  return std::make_unique<CheckingEngine>(std::move(inner));
}

}  // namespace vm::engines
