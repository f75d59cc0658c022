#pragma once
// An Office Open XML package (.docx, .xlsx, .pptx, their macro-enabled forms
// and templates): its properties live in docProps/core.xml, found through the
// package's relationships, and its custom properties in docProps/custom.xml.
// A save replaces what changed of the two (adding a part, with its content
// type and relationship, where the package had none) and copies every other
// entry as stored.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "engines/builtin/xml/CoreXml.h"
#include "engines/builtin/xml/CustomXml.h"
#include "engines/builtin/zip/PlainZip.h"
#include "save/SourceIdentity.h"

struct zip;

namespace vm::engines::builtin {
class XmlFile;
class PackageEntries;
}  // namespace vm::engines::builtin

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
  // As OpenFile, but null for a ZIP package without content types, which is
  // another reader's.
  static std::unique_ptr<OoxmlPackage> OpenFileIfOfficeOpenXml(const QString& path);
  ~OoxmlPackage();

  // The content type of the main part
  // ("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml").
  const QString& mediaType() const;
  bool isTemplate() const;
  // Digital signatures (under _xmlsignatures/) cover core.xml: a save with
  // changes removes them, with their relationship and content types.
  bool isSigned() const { return !signatureEntries_.empty(); }
  // What a reader should know of how the package was read.
  const QStringList& warnings() const { return warnings_; }
  CoreXml& core() { return core_; }
  const CoreXml& core() const { return core_; }
  CustomXml& custom() { return custom_; }
  const CustomXml& custom() const { return custom_; }

  QByteArray SaveBytes() const;
  // Complete on return, durable once queue has flushed it.
  void SaveFile(const QString& target, engine::SaveQueue& queue) const;

 private:
  OoxmlPackage(QByteArray bytes, QString name);
  // OpenFile and OpenBytes, telling a package without content types by
  // noContentTypes_ instead of throwing.
  static std::unique_ptr<OoxmlPackage> ReadFile(const QString& path);
  static std::unique_ptr<OoxmlPackage> ReadBytes(const QByteArray& bytes, const QString& name);
  // Throws engine::OtherFormatFailure for a package without content types.
  static std::unique_ptr<OoxmlPackage> RefuseOtherPackages(std::unique_ptr<OoxmlPackage> package);
  void Check(const PackageEntries& entries);
  QByteArray Read(const PackageEntries& entries, qint64 index, const QString& what) const;
  void Write(int fd, QByteArray* memory) const;
  // One of the two property parts: where it is and what names it.
  struct Part {
    QByteArray name;
    qint64 entry = -1;
    bool listed = false;         // the package relationships name it
    mutable bool typed = false;  // the content types name its type (read lazily)
  };
  // A part's bytes; none when it is absent and unchanged.
  struct Edit {
    const Part* part;
    QByteArray bytes;
    const char* relationshipType;
    const char* contentType;
  };
  std::vector<Edit> Edits() const;
  // What a save writes where a part is new.
  std::optional<QByteArray> NewContentTypes(const std::vector<Edit>& edits) const;
  std::optional<QByteArray> NewRelationships(const std::vector<Edit>& edits) const;
  void FindPart(const PackageEntries& entries, const XmlFile& relationships, const char* suffix,
                Part& part);
  void FindCorePart(const PackageEntries& entries, const XmlFile& relationships);
  // The part a relationship (of what kind) names; fails where it leaves the
  // package.
  QByteArray InsidePart(const QByteArray& target, const char* what) const;
  static bool TargetTypeIsStrict(const XmlFile& relationships, const char* suffix);
  [[noreturn]] void Fail(const QString& why) const;

  QByteArray bytes_;
  // Set for a plain ZIP, read and written without libzip.
  std::optional<PlainZip> plain_;
  QString name_;
  void ReadContentTypes() const;
  QByteArray mainPart_;  // "/word/document.xml"
  mutable bool typesRead_ = false;
  mutable QString mediaType_;
  std::vector<qint64> signatureEntries_;
  bool strict_ = false;          // relationship types of the strict standard
  bool noContentTypes_ = false;  // a ZIP package, but no Office Open XML one
  QStringList warnings_;
  CoreXml core_;
  CustomXml custom_;
  Part corePart_{"docProps/core.xml"};
  Part customPart_{"docProps/custom.xml"};
  qint64 contentTypesEntry_ = -1;
  qint64 relationshipsEntry_ = -1;
  QByteArray contentTypes_, relationships_;
  // The file it was opened from, as it was then.
  engine::SourceIdentity source_;
};

}  // namespace vm::engines::builtin
