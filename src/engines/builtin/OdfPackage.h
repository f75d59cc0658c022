#pragma once
// An OpenDocument package (.ods, .ots, and with every kind allowed .odt, .odp,
// .odg and the others) opened for reading, and written back out with a new
// meta.xml. Every other entry is copied raw: same compressed bytes, CRC and
// order.
#include <QByteArray>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "engine/EngineFailures.h"
#include "save/SourceIdentity.h"
#include "engines/builtin/FileKind.h"
#include "engines/builtin/zip/Limits.h"
#include "engines/builtin/zip/PlainZip.h"
#include "shell/Failure.h"

struct zip;
struct zip_source;

namespace vm::engine {
class SaveQueue;
}

namespace vm::engines::builtin {

class RewritableSource;

// What opening a package throws when it is an Office Open XML package (which
// the engine opens as one where it takes every kind).
class OfficeOpenXmlFound : public engine::OtherFormatFailure {
 public:
  using OtherFormatFailure::OtherFormatFailure;
};

class OdfPackage {
 public:
  // Opens and checks a package. Anything but a readable package of a kind
  // that kinds allows fails with vm::Failure saying what the file is.
  static std::unique_ptr<OdfPackage> OpenFile(const QString& path,
                                              engine::KindSet kinds = engine::KindSet::Spreadsheets);
  // The same for a package in memory; name stands for the file in messages.
  static std::unique_ptr<OdfPackage> OpenBytes(const QByteArray& bytes, const QString& name,
                                               engine::KindSet kinds = engine::KindSet::Spreadsheets);
  // As OpenFile, but null for an Office Open XML package, which is another
  // reader's: OpenFile throws OfficeOpenXmlFound for one.
  static std::unique_ptr<OdfPackage> OpenFileUnlessOfficeOpenXml(const QString& path,
                                                                 engine::KindSet kinds);
  ~OdfPackage();

  // Files up to this size (1 MiB) are read into memory whole, larger ones
  // where they lie; tests and the fuzzer lower it to send small files the
  // second way. Returns the size it replaces.
  static qint64 SetReadWholeUpTo(qint64 bytes);

  // Read as a plain ZIP by the engine itself, not by libzip.
  bool isPlain() const { return plain_.has_value(); }
  bool isTemplate() const { return isTemplate_; }
  // The package's kind as its mimetype entry (or manifest) names it.
  const QString& mediaType() const { return mediaType_; }
  // The package carries document signatures (which a new meta.xml breaks).
  bool isSigned() const { return signatures_ >= 0 || manifestListsSignatures_; }
  // meta.xml as stored; none when the package has no meta.xml.
  const std::optional<QByteArray>& metaXml() const { return meta_; }
  // The ODF version the manifest declares (empty when none), for a new meta.xml.
  const QString& odfVersion() const { return version_; }

  // Writes the package as a spreadsheet to target (which may be the file it
  // was opened from) with meta.xml replaced by newMeta, or kept as it is when
  // newMeta is none; with keepTemplate a template stays a template. A package
  // of another kind keeps its kind either way. The write is durable and
  // all-or-nothing, and fails when the file it was opened from has changed
  // since.
  void SaveFile(const QString& target, const std::optional<QByteArray>& newMeta,
                bool keepTemplate = false) const;
  // The same, durable once queue has flushed it; it is complete on return.
  void SaveFile(const QString& target, const std::optional<QByteArray>& newMeta, bool keepTemplate,
                engine::SaveQueue& queue) const;
  // The same package as bytes.
  QByteArray SaveBytes(const std::optional<QByteArray>& newMeta, bool keepTemplate = false) const;

 private:
  // What a save changes: the mimetype's text, and new meta.xml and manifest
  // entries where they change.
  struct Edits {
    QByteArray mediaType;
    std::optional<QByteArray> meta;
    std::optional<QByteArray> manifest;
  };

  OdfPackage(zip* archive, RewritableSource* rewritable, QString name);
  // OpenFile and OpenBytes, telling an Office Open XML package by
  // foundOfficeOpenXml_ instead of throwing.
  static std::unique_ptr<OdfPackage> ReadFile(const QString& path, engine::KindSet kinds);
  static std::unique_ptr<OdfPackage> ReadBytes(const QByteArray& bytes, const QString& name,
                                               engine::KindSet kinds);
  // Throws OfficeOpenXmlFound for a package that is one; the package otherwise.
  static std::unique_ptr<OdfPackage> RefuseOfficeOpenXml(std::unique_ptr<OdfPackage> package);
  // head gives the file's first bytes, for saying what a file is that no
  // ZIP reader accepts.
  // A package in the open file fd when it is a plain ZIP, which then owns
  // fd; null (fd still the caller's) otherwise.
  static std::unique_ptr<OdfPackage> OpenPlainFile(int fd, qint64 size, const QString& name,
                                                   engine::KindSet kinds);
  static std::unique_ptr<OdfPackage> Open(zip_source* input,
                                          const std::function<QByteArray()>& head,
                                          const QString& name, engine::KindSet kinds);
  // Finds the entries that matter and reads what they say. Check reads
  // through libzip; CheckPlain reads a plain ZIP itself and returns false
  // for anything it leaves to libzip.
  void Check();
  bool CheckPlain();
  // Remembers where the entries that matter are.
  void NoteEntry(qint64 index, QByteArrayView name, bool& officeOpenXml);
  // What the mimetype entry and the manifest say, shared by both readers;
  // readMeta reads meta.xml once the package is known to be a spreadsheet.
  void Understand(const std::optional<QByteArray>& mimetype, bool officeOpenXml,
                  const std::function<QByteArray()>& readMeta);
  QByteArray ReadEntry(qint64 index, qint64 limit, const QString& what) const;
  std::optional<QByteArray> ReadDeflated(qint64 index, qint64 limit) const;

  Edits EditsFor(const std::optional<QByteArray>& newMeta, bool keepTemplate) const;
  std::optional<QByteArray> NewManifest(bool listMeta, bool retype) const;
  // Into fd, or into memory when it is given.
  void Write(int fd, QByteArray* memory, const std::optional<QByteArray>& newMeta,
             bool keepTemplate) const;
  void Rewrite(int fd, QByteArray* memory, const Edits& edits) const;
  void WritePlain(int fd, QByteArray* memory, const Edits& edits) const;
  void EditInPlace(zip* archive, const Edits& edits, std::list<QByteArray>& buffers) const;
  void WriteCopy(int fd, QByteArray* memory, const Edits& edits) const;
  void CopyEntries(zip* out, const Edits& edits, std::list<QByteArray>& buffers) const;
  void CopyEntry(zip* out, qint64 index) const;
  void Reopen() const;
  [[noreturn]] void FailWriting(zip* archive) const;

  // A save consumes the archive (libzip frees it once written); another
  // save opens it again from the same bytes or the same open file.
  mutable zip* archive_;
  mutable RewritableSource* rewritable_;
  int reopenFrom_ = -1;  // a file package's own descriptor, kept for that
  QString name_;
  QByteArray bytes_;  // what an in-memory package reads from
  // Set for a plain ZIP, in memory or in the file reopenFrom_, which is read
  // and written without libzip (archive_ stays null until a save needs
  // libzip after all).
  std::optional<PlainZip> plain_;
  engine::KindSet kinds_ = engine::KindSet::Spreadsheets;
  // No OpenDocument type, but the content types of Office Open XML.
  bool foundOfficeOpenXml_ = false;
  QString mediaType_;
  bool isTemplate_ = false;
  qint64 mimetype_ = -1;
  qint64 metaEntry_ = -1;
  qint64 manifestEntry_ = -1;
  qint64 signatures_ = -1;
  bool mimetypeFirstStored_ = false;  // a first, stored mimetype entry
  QByteArray mimetypeBytes_;
  bool manifestNamesTemplate_ = false;
  bool manifestListsSignatures_ = false;
  std::optional<QByteArray> meta_;
  std::optional<QByteArray> manifest_;
  QString version_;
  // The file it was opened from, as it was then.
  engine::SourceIdentity source_;
};

}  // namespace vm::engines::builtin
