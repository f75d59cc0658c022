/*
 * Joins a built-in engine to an office engine that a factory makes on first need. Open tries the
 * built-in engine first, and only an OtherFormatFailure marked as a possible spreadsheet is passed
 * on to the office; when the office is missing, that becomes a failure naming the file and what it
 * is. FinishSaves and Shutdown reach the office only once it has been made.
 */
#include "engines/AutoEngine.h"

#include <QFileInfo>

#include "engine/EngineFailures.h"
#include "engine/FailureTexts.h"

namespace vm::engines {
namespace {

class AutoEngine final : public engine::Engine {
 public:
  AutoEngine(std::unique_ptr<engine::Engine> builtin,
             std::function<std::unique_ptr<engine::Engine>()> makeOffice)
      : builtin_(std::move(builtin)), makeOffice_(std::move(makeOffice)) {}

  std::unique_ptr<engine::Document> Open(const QString& path) override {
    try {
      return builtin_->Open(path);
    } catch (const engine::OtherFormatFailure& other) {
      // What says it is a text or a drawing stays one: the office would open
      // it and save it as a spreadsheet.
      if (!other.mayBeSpreadsheet()) throw;
      // Any other failure of the built-in engine reaches the caller unchanged.
      try {
        return office().Open(path);
      } catch (const engine::OfficeMissing&) {
        throw Failure(engine::NeedsOfficeText(QFileInfo(path).fileName(), other.whatItIs()));
      }
    }
  }

  std::vector<engine::LateFailure> FinishSaves() override {
    // The built-in engine's failures come first, then the office's.
    std::vector<engine::LateFailure> failures = builtin_->FinishSaves();
    if (office_)
      for (engine::LateFailure& failure : office_->FinishSaves())
        failures.push_back(std::move(failure));
    return failures;
  }

  void Shutdown() override {
    builtin_->Shutdown();
    if (office_) office_->Shutdown();
  }

 private:
  engine::Engine& office() {
    // When the factory throws, office_ stays empty and the next call tries it again.
    if (!office_) office_ = makeOffice_();
    return *office_;
  }

  std::unique_ptr<engine::Engine> builtin_;
  std::function<std::unique_ptr<engine::Engine>()> makeOffice_;
  std::unique_ptr<engine::Engine> office_;
};

}  // namespace

std::unique_ptr<engine::Engine> MakeAutoEngine(
    std::unique_ptr<engine::Engine> builtin,
    std::function<std::unique_ptr<engine::Engine>()> makeOffice) {
  return std::make_unique<AutoEngine>(std::move(builtin), std::move(makeOffice));
}

}  // namespace vm::engines
