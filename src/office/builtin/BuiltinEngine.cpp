/*
 * Implements engine::Engine directly on packages. Open gives a BuiltinDocument that owns its
 * OdfPackage and parsed meta. It reads the four properties and the history from that meta, applies
 * changes all or nothing, and saves the package, serializing the meta only when it changed. After
 * Close, every call but Close fails with the closed-document text, and a second Close fails with
 * the already-closed text.
 */
#include "office/builtin/BuiltinEngine.h"

#include <QFileInfo>
#include <optional>
#include <utility>

#include "engine/FailureTexts.h"
#include "engine/LocalPath.h"
#include "office/builtin/MetaXml.h"
#include "office/builtin/OdfPackage.h"
#include "office/builtin/XmlTree.h"
#include "shell/Failure.h"

namespace vm::office {
namespace {

using builtin::HistoryItem;
using builtin::MetaProperty;
using builtin::MetaXml;
using builtin::OdfPackage;

// Comments is kept as the meta's Description. The return after the switch is reached only for a
// value outside the four enumerators.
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

class BuiltinDocument final : public engine::Document {
 public:
  explicit BuiltinDocument(const QString& path) {
    package_ = OdfPackage::OpenFile(path);
    const std::optional<QByteArray>& meta = package_->metaXml();
    try {
      // As when the bridge loads: a missing meta becomes an empty one at the package's version,
      // and a parse failure is thrown again naming the file.
      meta_ = meta ? MetaXml::Parse(*meta) : MetaXml::Empty(package_->odfVersion());
    } catch (const Failure& failure) {
      throw Failure(QStringLiteral("The file \"%1\" cannot be opened: %2.")
                        .arg(QFileInfo(path).fileName(), builtin::Inner(failure.description())));
    }
  }

  engine::Properties Read() const override {
    engine::Properties properties;
    // Every property in kProperties gets an entry, read from the meta.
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
    // Reached only when every given text passed CheckStorable above. Properties without a change
    // are left alone.
    for (engine::Property property : engine::kProperties)
      if (changes[property]) m.set(MetaPropertyOf(property), *changes[property]);
  }

  void SaveAs(const QString& targetPath, engine::SaveKind kind) override {
    const MetaXml& m = meta();
    package().SaveFile(engine::LocalPath(targetPath),
                       m.changed() ? std::optional(m.Serialize()) : std::nullopt,
                       kind == engine::SaveKind::SameKind);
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
  // package() is called only for its throw on a closed document; meta_ is set whenever package_
  // is.
  MetaXml& meta() {
    package();
    return *meta_;
  }
  const MetaXml& meta() const {
    package();
    return *meta_;
  }

  std::unique_ptr<OdfPackage> package_;
  std::optional<MetaXml> meta_;
};

class BuiltinEngine final : public engine::Engine {
 public:
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    // The path goes through engine::LocalPath before the package is opened.
    return std::make_unique<BuiltinDocument>(engine::LocalPath(path));
  }
  // Each document owns its package and XML tree; nothing is shared.
  bool ThreadSafe() const override { return true; }
};

}  // namespace

std::unique_ptr<engine::Engine> MakeBuiltinEngine() { return std::make_unique<BuiltinEngine>(); }

}  // namespace vm::office
