#pragma once
// An Office Open XML package (.docx, .xlsx, .pptx, their macro-enabled forms
// and templates): its properties live in docProps/core.xml, found through the
// package's relationships. A save replaces core.xml (adding it, with its
// content type and relationship, where the package had none) and copies
// every other entry as stored.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "engines/builtin/CoreXml.h"

struct zip;

namespace vm::engine {
class SaveQueue;
}

namespace vm::engines::builtin {

class OoxmlPackage {
 public:
  // Throws engine::OtherFormatFailure for a ZIP package that is no Office
  // Open XML package, vm::Failure for a damaged or encrypted one.
  static std::unique_ptr<OoxmlPackage> OpenFile(const QString& path);
  static std::unique_ptr<OoxmlPackage> OpenBytes(const QByteArray& bytes, const QString& name);
  ~OoxmlPackage();

  // The content type of the main part
  // ("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml").
  const QString& mediaType() const { return mediaType_; }
  bool isTemplate() const;
  // Digital signatures (under _xmlsignatures/) cover core.xml.
  bool isSigned() const { return signed_; }
  CoreXml& core() { return core_; }
  const CoreXml& core() const { return core_; }

  QByteArray SaveBytes() const;
  // Complete on return, durable once queue has flushed it.
  void SaveFile(const QString& target, engine::SaveQueue& queue) const;

 private:
  OoxmlPackage(QByteArray bytes, QString name);
  void Check(zip* archive);
  QByteArray Read(zip* archive, qint64 index, const QString& what) const;
  void Write(int fd, QByteArray* memory) const;
  // What a save writes where core.xml is new.
  std::optional<QByteArray> NewContentTypes() const;
  std::optional<QByteArray> NewRelationships() const;
  [[noreturn]] void Fail(const QString& why) const;

  QByteArray bytes_;
  QString name_;
  QString mediaType_;
  bool signed_ = false;
  CoreXml core_;
  QByteArray coreName_ = "docProps/core.xml";
  qint64 coreEntry_ = -1;
  qint64 contentTypesEntry_ = -1;
  qint64 relationshipsEntry_ = -1;
  QByteArray contentTypes_, relationships_;
  bool coreListed_ = false;   // the relationships name core.xml
  bool coreHasType_ = false;  // the content types name its type
};

}  // namespace vm::engines::builtin
