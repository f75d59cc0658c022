#pragma once
// The forms a document comes in, behind one face for the engine: an
// OpenDocument package (meta.xml), a flat OpenDocument file (office:meta) and
// an Office Open XML package (docProps/core.xml).
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "engine/CustomProperties.h"
#include "engine/Engine.h"
#include "engines/builtin/FileKind.h"

namespace vm::engine {
class SaveQueue;
}

namespace vm::engines::builtin {

// What the XML parts say of who made and saved a document
// (xml/ElementProperties.h), named here only, so that the engine's users see
// nothing of the parts.
enum class HistoryItem;

class DocumentForm {
 public:
  virtual ~DocumentForm() = default;
  virtual QString value(engine::Property property) const = 0;
  virtual QString history(HistoryItem item) const = 0;
  // Throws vm::Failure for a text the form cannot store, changing nothing.
  virtual void set(engine::Property property, const QString& text) = 0;
  // The keywords one by one: a form that keeps each apart gives them as
  // stored, one that keeps one text splits it by the keyword rule.
  virtual QStringList keywords() const;
  // Throws vm::Failure as set does.
  virtual void setKeywords(const QStringList& keywords);
  virtual engine::CustomProperties custom() const = 0;
  // Throws vm::Failure for a name or text the form cannot store.
  virtual void setCustom(const QString& name, const std::optional<engine::CustomValue>& value) = 0;
  virtual QString mediaType() const = 0;
  virtual bool isTemplate() const = 0;
  virtual bool isSigned() const = 0;
  virtual QStringList warnings() const { return {}; }
  // keepTemplate: a spreadsheet template stays one (other kinds always keep
  // their kind). Complete on return, durable once queue has flushed it.
  virtual void Save(const QString& target, bool keepTemplate, engine::SaveQueue& queue) const = 0;
};

// Opens the file at path in the form its first bytes and contents say, of a
// kind kinds allows; throws vm::Failure (engine::OtherFormatFailure for
// another format) saying what the file is otherwise.
std::unique_ptr<DocumentForm> OpenDocumentForm(const QString& path, engine::KindSet kinds);

}  // namespace vm::engines::builtin
