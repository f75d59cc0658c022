#pragma once
// A flat OpenDocument file (.fods, .fodt, .fodp, .fodg): one XML document
// whose office:meta element holds the properties. A save gives back the
// file's own bytes with only that element replaced (or, where there was none,
// a new one put first in the document).
#include <QByteArray>

#include <QString>
#include <memory>

#include "engines/builtin/xml/MetaXml.h"
#include "save/SourceIdentity.h"

namespace vm::engine {
class SaveQueue;
}

namespace vm::engines::builtin {

class FlatOdf {
 public:
  // Throws vm::Failure saying what the file is when it is no flat
  // OpenDocument file the engine takes, or is too large to read.
  static std::unique_ptr<FlatOdf> OpenFile(const QString& path);
  static std::unique_ptr<FlatOdf> OpenBytes(const QByteArray& bytes, const QString& name);

  // application/vnd.oasis.opendocument.text and the like, from office:mimetype.
  const QString& mediaType() const { return mediaType_; }
  bool isTemplate() const;
  MetaXml& meta() { return meta_; }
  const MetaXml& meta() const { return meta_; }

  // The file's bytes with the properties as meta() now holds them.
  QByteArray SaveBytes() const;
  // The same, replacing target; complete on return, durable once queue has
  // flushed it.
  void SaveFile(const QString& target, engine::SaveQueue& queue) const;

 private:
  FlatOdf(QByteArray bytes, MetaXml meta, QString name);
  void Locate();

  QByteArray bytes_;
  MetaXml meta_;
  QString name_;
  QString mediaType_;
  // Where the office:meta element stood in bytes_, [metaBegin_, metaEnd_);
  // both at the end of the root's start tag when there was none.
  qsizetype metaBegin_ = -1;
  qsizetype metaEnd_ = -1;
  // The file it was opened from, as it was then.
  engine::SourceIdentity source_;
};

}  // namespace vm::engines::builtin
