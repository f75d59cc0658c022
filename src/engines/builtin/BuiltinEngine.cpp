#include "engines/builtin/BuiltinEngine.h"

#include <QFileInfo>
#include <optional>
#include <utility>

#include "engine/FailureTexts.h"
#include "engine/LocalPath.h"
#include "engine/SaveQueue.h"
#include "engines/builtin/MetaXml.h"
#include "engines/builtin/OdfPackage.h"
#include "engines/builtin/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

MetaProperty MetaPropertyOf(engine::Property property) {
  switch (property) {
    case engine::Property::Title:
      return MetaProperty::Title;
    case engine::Property::Subject:
      return MetaProperty::Subject;
    case engine::Property::Keywords:
      return MetaProperty::Keywords;
    case engine::Property::Comments:
      return MetaProperty::Description;
  }
  return MetaProperty::Title;
}

// Saves go through the engine's queue: a document is complete when SaveAs
// returns, on disk once the queue has flushed it.
using Saves = std::shared_ptr<engine::SaveQueue>;

class BuiltinDocument final : public engine::Document {
 public:
  BuiltinDocument(const QString& path, Saves saves) : saves_(std::move(saves)) {
    package_ = OdfPackage::OpenFile(path);
    const std::optional<QByteArray>& meta = package_->metaXml();
    try {
      meta_ = meta ? MetaXml::Parse(*meta) : MetaXml::Empty(package_->odfVersion());
    } catch (const Failure& failure) {
      throw Failure(QStringLiteral("The file \"%1\" cannot be opened: %2.")
                        .arg(QFileInfo(path).fileName(), Inner(failure.description())));
    }
  }

  engine::Properties Read() const override {
    engine::Properties properties;
    for (engine::Property property : engine::kProperties)
      properties[property] = meta().value(MetaPropertyOf(property));
    return properties;
  }

  engine::History ReadHistory() const override {
    const MetaXml& m = meta();
    return {m.history(HistoryItem::InitialCreator), m.history(HistoryItem::CreationDate),
            m.history(HistoryItem::Creator), m.history(HistoryItem::Date)};
  }

  bool IsTemplate() const override { return package().isTemplate(); }
  bool IsSigned() const override { return package().isSigned(); }

  void Apply(const engine::Changes& changes) override {
    MetaXml& m = meta();
    // Every text is checked before the first one is set: all or nothing.
    for (engine::Property property : engine::kProperties)
      if (changes[property]) MetaXml::CheckStorable(MetaPropertyOf(property), *changes[property]);
    for (engine::Property property : engine::kProperties)
      if (changes[property]) m.set(MetaPropertyOf(property), *changes[property]);
  }

  void SaveAs(const QString& targetPath, engine::SaveKind kind) override {
    const MetaXml& m = meta();
    // The caller's own spelling of the target: a failure after this returns
    // comes back under it.
    package().SaveFile(targetPath, m.changed() ? std::optional(m.Serialize()) : std::nullopt,
                       kind == engine::SaveKind::SameKind, *saves_);
  }

  void Close() override {
    if (!package_) throw Failure(engine::AlreadyClosedText());
    package_.reset();
    meta_.reset();
  }

 private:
  const OdfPackage& package() const {
    if (!package_) throw Failure(engine::DocumentClosedText());
    return *package_;
  }
  MetaXml& meta() {
    package();
    return *meta_;
  }
  const MetaXml& meta() const {
    package();
    return *meta_;
  }

  Saves saves_;
  std::unique_ptr<OdfPackage> package_;
  std::optional<MetaXml> meta_;
};

class BuiltinEngine final : public engine::Engine {
 public:
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    const QString local = engine::LocalPath(path);
    // A file this run saved is read as it was saved, not as it was before.
    saves_->WaitFor(local);
    return std::make_unique<BuiltinDocument>(local, saves_);
  }
  // Each document owns its package and XML tree; the save queue takes saves
  // from any thread.
  bool ThreadSafe() const override { return true; }
  std::vector<engine::LateFailure> FinishSaves() override { return saves_->Finish(); }

 private:
  Saves saves_ = std::make_shared<engine::SaveQueue>();
};

}  // namespace

std::unique_ptr<engine::Engine> MakeBuiltinEngine() { return std::make_unique<BuiltinEngine>(); }

}  // namespace vm::engines::builtin
