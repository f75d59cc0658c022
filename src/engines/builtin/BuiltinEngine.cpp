#include "engines/builtin/BuiltinEngine.h"

#include <QFileInfo>
#include <utility>

#include "engine/FailureTexts.h"
#include "engine/LocalPath.h"
#include "save/SaveQueue.h"
#include "engines/builtin/DocumentForms.h"
#include "engines/builtin/xml/MetaXml.h"
#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// Saves go through the engine's queue: a document is complete when SaveAs
// returns, on disk once the queue has flushed it.
using Saves = std::shared_ptr<engine::SaveQueue>;

// One document in whichever form it came.
class BuiltinDocument final : public engine::Document {
 public:
  BuiltinDocument(const QString& path, engine::KindSet kinds, Saves saves)
      : saves_(std::move(saves)), form_(OpenDocumentForm(path, kinds)) {}

  engine::Properties Read() const override {
    engine::Properties properties;
    for (engine::Property property : engine::kProperties)
      properties[property] = form().value(property);
    return properties;
  }

  engine::History ReadHistory() const override {
    const DocumentForm& f = form();
    return {f.history(HistoryItem::InitialCreator), f.history(HistoryItem::CreationDate),
            f.history(HistoryItem::Creator), f.history(HistoryItem::Date)};
  }

  engine::CustomProperties ReadCustom() const override { return form().custom(); }
  QStringList ReadKeywords() const override { return form().keywords(); }
  bool IsTemplate() const override { return form().isTemplate(); }
  bool IsSigned() const override { return form().isSigned(); }
  QStringList Warnings() const override { return form().warnings(); }
  QString MediaType() const override { return form().mediaType(); }

  void Apply(const engine::Changes& changes) override {
    DocumentForm& f = form();
    // Every text is checked before the first one is set: all or nothing.
    for (engine::Property property : engine::kSettableProperties)
      if (changes[property]) CheckStorable(property, *changes[property]);
    for (const QString& keyword : changes.keywordList.value_or(QStringList()))
      CheckStorable(engine::Property::Keywords, keyword);
    for (engine::Property property : engine::kSettableProperties) {
      // A list keeps a keyword that holds a comma whole.
      if (property == engine::Property::Keywords && changes.keywordList)
        f.setKeywords(*changes.keywordList);
      else if (changes[property])
        f.set(property, *changes[property]);
    }
  }

  void ApplyCustom(const engine::CustomChanges& changes) override {
    DocumentForm& f = form();
    // Every change is checked before the first one is made: all or nothing.
    for (const auto& [name, value] : changes)
      if (value && (name.trimmed().isEmpty() || FindUnstorableCharacter(name) >= 0 ||
                    FindUnstorableCharacter(value->text) >= 0))
        throw Failure(QStringLiteral("The custom property \"%1\" cannot be stored: its name is "
                                     "empty, or it holds a character a document cannot store.")
                          .arg(name));
    for (const auto& [name, value] : changes) f.setCustom(name, value);
  }

  void SaveAs(const QString& targetPath, engine::SaveKind kind) override {
    // The caller's own spelling of the target: a failure after this returns
    // comes back under it.
    form().Save(targetPath, kind == engine::SaveKind::SameKind, *saves_);
  }

  void Close() override {
    if (!form_) throw Failure(engine::AlreadyClosedText());
    form_.reset();
  }

 private:
  DocumentForm& form() const {
    if (!form_) throw Failure(engine::DocumentClosedText());
    return *form_;
  }

  Saves saves_;
  std::unique_ptr<DocumentForm> form_;
};

class BuiltinEngine final : public engine::Engine {
 public:
  explicit BuiltinEngine(engine::KindSet kinds) : kinds_(kinds) {}

  std::unique_ptr<engine::Document> Open(const QString& path) override {
    const QString local = engine::LocalPath(path);
    // A file this run saved is read as it was saved, not as it was before.
    saves_->WaitFor(local);
    return std::make_unique<BuiltinDocument>(local, kinds_, saves_);
  }
  // Each document owns its package and XML tree; the save queue takes saves
  // from any thread.
  bool ThreadSafe() const override { return true; }
  std::vector<engine::LateFailure> FinishSaves() override { return saves_->Finish(); }

 private:
  engine::KindSet kinds_;
  Saves saves_ = std::make_shared<engine::SaveQueue>();
};

}  // namespace

std::unique_ptr<engine::Engine> MakeBuiltinEngine(engine::KindSet kinds) {
  return std::make_unique<BuiltinEngine>(kinds);
}

}  // namespace vm::engines::builtin
