#include "engines/SafeOpen.h"

#include "engine/LocalPath.h"
#include "engines/builtin/DocumentForms.h"
#include "engines/builtin/PackageSafety.h"
#include "shell/Failure.h"

namespace vm::engines {
namespace {

// Whether the package at path carries a document signature, as the built-in
// engine reads it. The office does not say, and drops the signature when it
// stores a changed document: the caller must know beforehand, to skip the
// file or say that the signature went.
bool CarriesSignature(const QString& path) {
  try {
    return builtin::OpenDocumentForm(path, engine::KindSet::All)->isSigned();
  } catch (const Failure&) {
    return false;  // not a package this engine reads: nothing signed in it either
  }
}

// The office's document, told as signed.
class SignedDocument final : public engine::Document {
 public:
  explicit SignedDocument(std::unique_ptr<engine::Document> inner) : inner_(std::move(inner)) {}
  engine::Properties Read() const override { return inner_->Read(); }
  engine::History ReadHistory() const override { return inner_->ReadHistory(); }
  engine::CustomProperties ReadCustom() const override { return inner_->ReadCustom(); }
  QStringList ReadKeywords() const override { return inner_->ReadKeywords(); }
  bool IsTemplate() const override { return inner_->IsTemplate(); }
  QString MediaType() const override { return inner_->MediaType(); }
  bool IsSigned() const override { return true; }
  QStringList Warnings() const override { return inner_->Warnings(); }
  void Apply(const engine::Changes& changes) override { inner_->Apply(changes); }
  void ApplyCustom(const engine::CustomChanges& changes) override { inner_->ApplyCustom(changes); }
  void SaveAs(const QString& target, engine::SaveKind kind) override { inner_->SaveAs(target, kind); }
  void Close() override { inner_->Close(); }
  double PauseAfterSaveSeconds() const override { return inner_->PauseAfterSaveSeconds(); }

 private:
  std::unique_ptr<engine::Document> inner_;
};

class CheckingEngine final : public engine::Engine {
 public:
  explicit CheckingEngine(std::unique_ptr<engine::Engine> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    const QString local = engine::LocalPath(path);
    builtin::CheckPackageIsSafe(local);
    const bool isSigned = CarriesSignature(local);
    std::unique_ptr<engine::Document> document = inner_->Open(path);
    if (isSigned && !document->IsSigned())
      return std::make_unique<SignedDocument>(std::move(document));
    return document;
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
