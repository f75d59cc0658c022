#include "engines/builtin/OoxmlPackage.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <ctime>
#include <utility>

#include "engine/EngineFailures.h"
#include "save/SaveQueue.h"
#include "engines/builtin/OdfPackage.h"
#include "engines/builtin/xml/OoxmlSignatures.h"
#include "engines/builtin/xml/XmlTree.h"
#include "engines/builtin/zip/Limits.h"
#include "engines/builtin/zip/PackageEntries.h"
#include "engines/builtin/zip/PlainZip.h"
#include "engines/builtin/zip/WholeFile.h"
#include "engines/builtin/zip/ZipEdits.h"
#include "engines/builtin/zip/ZipSources.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

constexpr char kContentTypes[] = "[Content_Types].xml";
constexpr char kRelationships[] = "_rels/.rels";
constexpr char kRelationshipsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr char kContentTypesNs[] = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr char kCoreRelationship[] =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr char kCoreContentType[] = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr char kCustomRelationship[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
constexpr char kStrictCustomRelationship[] =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/custom-properties";
constexpr char kCustomContentType[] =
    "application/vnd.openxmlformats-officedocument.custom-properties+xml";
// Relationship types a strict package uses begin so.
constexpr char kStrictTypes[] = "http://purl.oclc.org/ooxml/";
// The core properties' relationship types in the order the office looks for
// them (compared without case, as it compares them): the spelling under
// officeDocument, which the office's own packages once wrote, the strict
// one, and the one the standard gives.
constexpr const char* kCoreRelationships[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/metadata/core-properties",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/metadata/core-properties",
    kCoreRelationship};

// The entry a relationship's target names (relative to the package root).
QByteArray EntryOf(QByteArray target) {
  while (target.startsWith('/')) target.remove(0, 1);
  return target;
}

// The part a package relationship's target names, its "." and ".."
// resolved; none where it leaves the package (a ".." above the root, a URL,
// a backslash), which a save must never write as an entry's name.
std::optional<QByteArray> PartOf(const QByteArray& target) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  const QByteArray decoded = QByteArray::fromPercentEncoding(target);
  if (decoded.contains('\\') || decoded.contains('\0') ||
      scheme.match(QString::fromUtf8(decoded)).hasMatch())
    return std::nullopt;
  QList<QByteArray> kept;
  for (const QByteArray& segment : decoded.split('/')) {
    if (segment.isEmpty() || segment == ".") continue;
    if (segment != "..") {
      kept << segment;
      continue;
    }
    if (kept.isEmpty()) return std::nullopt;
    kept.removeLast();
  }
  if (kept.isEmpty()) return std::nullopt;
  return kept.join('/');
}

bool SameText(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The package relationships, in their order.
std::vector<pugi::xml_node> RelationshipsOf(const XmlFile& relationships) {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node r = relationships.root().first_child(); r; r = r.next_sibling())
    if (IsElement(r, kRelationshipsNs, "Relationship")) found.push_back(r);
  return found;
}

// The target of the first package relationship whose type ends in suffix
// (transitional and strict types differ before it).
QByteArray TargetOf(const XmlFile& relationships, const char* suffix) {
  for (const pugi::xml_node& r : RelationshipsOf(relationships))
    if (QByteArray(r.attribute("Type").value()).endsWith(suffix))
      return r.attribute("Target").value();
  return {};
}

}  // namespace

OoxmlPackage::OoxmlPackage(QByteArray bytes, QString name)
    : bytes_(std::move(bytes)),
      name_(std::move(name)),
      core_(CoreXml::Empty()),
      custom_(CustomXml::Empty()) {}
OoxmlPackage::~OoxmlPackage() = default;

void OoxmlPackage::Fail(const QString& why) const {
  throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name_, why));
}

std::unique_ptr<OoxmlPackage> OoxmlPackage::OpenFile(const QString& path) {
  return RefuseOtherPackages(ReadFile(path));
}

std::unique_ptr<OoxmlPackage> OoxmlPackage::OpenBytes(const QByteArray& bytes,
                                                      const QString& name) {
  return RefuseOtherPackages(ReadBytes(bytes, name));
}

std::unique_ptr<OoxmlPackage> OoxmlPackage::OpenFileIfOfficeOpenXml(const QString& path) {
  std::unique_ptr<OoxmlPackage> package = ReadFile(path);
  if (package->noContentTypes_) return nullptr;
  return package;
}

std::unique_ptr<OoxmlPackage> OoxmlPackage::RefuseOtherPackages(
    std::unique_ptr<OoxmlPackage> package) {
  if (package->noContentTypes_)
    throw engine::OtherFormatFailure(
        package->name_,
        QStringLiteral("is a ZIP package but neither an OpenDocument nor an Office Open XML "
                       "document"));
  return package;
}

std::unique_ptr<OoxmlPackage> OoxmlPackage::ReadFile(const QString& path) {
  WholeFile file = ReadWholeFile(path, kMaxPackageBytes,
                                 QStringLiteral("is larger than %1 MiB, which no document needs")
                                     .arg(kMaxPackageBytes / (1024 * 1024)));
  std::unique_ptr<OoxmlPackage> opened = ReadBytes(file.bytes, QFileInfo(path).fileName());
  opened->source_ = std::move(file.source);
  return opened;
}

std::unique_ptr<OoxmlPackage> OoxmlPackage::ReadBytes(const QByteArray& bytes,
                                                      const QString& name) {
  std::unique_ptr<OoxmlPackage> package;
  std::optional<PlainZip> plain = ReadEitherWay(bytes, name, [&](const PackageEntries& entries) {
    // Afresh for each reading: one given up on leaves the package half read.
    package.reset(new OoxmlPackage(bytes, name));
    package->Check(entries);
  });
  package->plain_ = std::move(plain);
  return package;
}

QByteArray OoxmlPackage::Read(const PackageEntries& entries, qint64 index,
                              const QString& what) const {
  std::optional<QByteArray> data = entries.read(index, kMaxInflatedXml);
  if (!data)
    Fail(QStringLiteral("cannot be opened: %1 is damaged or larger than %2 MiB")
             .arg(what)
             .arg(kMaxInflatedXml / (1024 * 1024)));
  return *std::move(data);
}

void OoxmlPackage::Check(const PackageEntries& entries) {
  const qint64 count = entries.count();
  QSet<QByteArray> names;
  for (qint64 i = 0; i < count; ++i) {
    const QByteArray name = entries.name(i);
    if (entries.encrypted(i))
      Fail(QStringLiteral("is encrypted: its properties cannot be read without the password"));
    if (SameText(name, kContentTypes)) contentTypesEntry_ = i;
    if (SameText(name, kRelationships)) relationshipsEntry_ = i;
    if (IsSignaturePart(name)) signatureEntries_.push_back(i);
    // Two entries of one name leave it open which one counts.
    const QByteArray folded = name.toLower();
    if (names.contains(folded))
      Fail(QStringLiteral("is a damaged package: it holds two entries named %1")
               .arg(QString::fromUtf8(name)));
    names.insert(folded);
  }
  if (contentTypesEntry_ < 0) {
    noContentTypes_ = true;  // the caller says so, or hands it to another reader
    return;
  }
  if (relationshipsEntry_ < 0)
    Fail(QStringLiteral("is a damaged Office Open XML package: it has no %1")
             .arg(QLatin1String(kRelationships)));
  contentTypes_ = Read(entries, contentTypesEntry_, QLatin1String(kContentTypes));
  relationships_ = Read(entries, relationshipsEntry_, QLatin1String(kRelationships));
  XmlFile relationships;
  try {
    relationships.Parse(relationships_, QLatin1String(kRelationships));
  } catch (const Failure& failure) {
    Fail(QStringLiteral("is a damaged Office Open XML package: %1")
             .arg(Inner(failure.description())));
  }
  const QByteArray main = TargetOf(relationships, "/officeDocument");
  mainPart_ = "/" + EntryOf(main);
  strict_ = TargetTypeIsStrict(relationships, "/officeDocument");
  FindCorePart(entries, relationships);
  FindPart(entries, relationships, "/custom-properties", customPart_);
  if (strict_) custom_ = CustomXml::Empty(true);
  // Read first: a part that cannot be read says so in words of its own.
  const auto read = [&](const Part& part) {
    return part.entry >= 0 ? Read(entries, part.entry, QString::fromUtf8(part.name)) : QByteArray();
  };
  const QByteArray core = read(corePart_);
  const QByteArray custom = read(customPart_);
  try {
    if (corePart_.entry >= 0) core_ = CoreXml::Parse(core);
    if (customPart_.entry >= 0) custom_ = CustomXml::Parse(custom);
  } catch (const Failure& failure) {
    Fail(QStringLiteral("cannot be opened: %1").arg(Inner(failure.description())));
  }
}

// Where the relationships put a part, and whether the package holds it; a
// part that is missing is made at its usual place on the first change.
void OoxmlPackage::FindPart(const PackageEntries& entries, const XmlFile& relationships,
                            const char* suffix, Part& part) {
  const QByteArray target = TargetOf(relationships, suffix);
  part.listed = !target.isEmpty();
  if (part.listed) part.name = InsidePart(target, suffix + 1);
  part.entry = entries.locate(part.name);
}

QByteArray OoxmlPackage::InsidePart(const QByteArray& target, const char* what) const {
  const std::optional<QByteArray> part = PartOf(target);
  if (!part)
    Fail(QStringLiteral("is a damaged Office Open XML package: its %1 relationship points "
                        "outside the package (%2)")
             .arg(QLatin1String(what), QString::fromUtf8(target)));
  return *part;
}

// The core part where the office finds it: the first relationship of the
// first of its types the package uses. A package with more than one is
// told, since other programs may show another.
void OoxmlPackage::FindCorePart(const PackageEntries& entries, const XmlFile& relationships) {
  const std::vector<pugi::xml_node> all = RelationshipsOf(relationships);
  qsizetype count = 0;
  for (const pugi::xml_node& r : all)
    if (QByteArray(r.attribute("Type").value()).endsWith("/metadata/core-properties")) ++count;
  for (const char* type : kCoreRelationships) {
    const auto found = std::find_if(all.begin(), all.end(), [&](const pugi::xml_node& r) {
      return SameText(r.attribute("Type").value(), type);
    });
    if (found == all.end()) continue;
    corePart_.listed = true;
    corePart_.name = InsidePart(found->attribute("Target").value(), "metadata/core-properties");
    break;
  }
  corePart_.entry = entries.locate(corePart_.name);
  if (count > 1)
    warnings_ << QStringLiteral(
                     "it has %1 core-properties relationships; the properties shown "
                     "and changed are those of %2")
                     .arg(count)
                     .arg(QString::fromUtf8(corePart_.name));
}

bool OoxmlPackage::TargetTypeIsStrict(const XmlFile& relationships, const char* suffix) {
  for (const pugi::xml_node& r : RelationshipsOf(relationships)) {
    const QByteArray type = r.attribute("Type").value();
    if (type.endsWith(suffix)) return type.startsWith(kStrictTypes);
  }
  return false;
}

// The content types are read when first asked for: showing properties needs
// none of them. Unreadable ones name no type; a save that must add to them
// says what is wrong.
void OoxmlPackage::ReadContentTypes() const {
  if (typesRead_) return;
  typesRead_ = true;
  XmlFile types;
  try {
    types.Parse(contentTypes_, QLatin1String(kContentTypes));
  } catch (const Failure&) {
    return;
  }
  // A part's type is its Override's, else the Default of its extension;
  // both compared without case.
  struct Type {
    QByteArray contentType;
    bool overridden = false;
  };
  const auto typeOf = [&](const QByteArray& part) {
    const QByteArray extension = part.mid(part.lastIndexOf('.') + 1);
    Type type;
    for (pugi::xml_node o = types.root().first_child(); o; o = o.next_sibling()) {
      if (IsElement(o, kContentTypesNs, "Override") &&
          SameText(o.attribute("PartName").value(), part))
        return Type{o.attribute("ContentType").value(), true};
      if (type.contentType.isEmpty() && IsElement(o, kContentTypesNs, "Default") &&
          part.contains('.') && SameText(o.attribute("Extension").value(), extension))
        type.contentType = o.attribute("ContentType").value();
    }
    return type;
  };
  mediaType_ = QString::fromUtf8(typeOf(mainPart_).contentType);
  // A part needs an Override of its own unless it has one, or its Default
  // gives it the right type.
  for (const auto& [part, wanted] :
       {std::pair(&corePart_, kCoreContentType), std::pair(&customPart_, kCustomContentType)}) {
    const Type type = typeOf("/" + part->name);
    part->typed = type.overridden || SameText(type.contentType, wanted);
  }
}

const QString& OoxmlPackage::mediaType() const {
  ReadContentTypes();
  return mediaType_;
}

bool OoxmlPackage::isTemplate() const {
  return mediaType().contains(QLatin1String(".template"), Qt::CaseInsensitive);
}

std::vector<OoxmlPackage::Edit> OoxmlPackage::Edits() const {
  std::vector<Edit> edits;
  if (core_.changed())
    edits.push_back({&corePart_, core_.Serialize(), kCoreRelationship, kCoreContentType});
  if (custom_.changed())
    edits.push_back({&customPart_, custom_.Serialize(),
                     strict_ ? kStrictCustomRelationship : kCustomRelationship,
                     kCustomContentType});
  return edits;
}

std::optional<QByteArray> OoxmlPackage::NewContentTypes(const std::vector<Edit>& edits) const {
  ReadContentTypes();
  XmlFile types;
  try {
    types.Parse(contentTypes_, QLatin1String(kContentTypes));
  } catch (const Failure& failure) {
    Fail(QStringLiteral("cannot be written: %1").arg(Inner(failure.description())));
  }
  bool changed = false;
  for (const Edit& edit : edits) {
    if (edit.part->typed) continue;
    pugi::xml_node override = types.root().append_child("_");
    SetElementName(override, {kContentTypesNs, "", "Override"});
    override.append_attribute("PartName") = ("/" + edit.part->name).constData();
    override.append_attribute("ContentType") = edit.contentType;
    changed = true;
  }
  changed = RemoveSignatureTypes(types) || changed;
  return changed ? std::optional(types.Serialize()) : std::nullopt;
}

std::optional<QByteArray> OoxmlPackage::NewRelationships(const std::vector<Edit>& edits) const {
  XmlFile relationships;
  relationships.Parse(relationships_, QLatin1String(kRelationships));
  pugi::xml_node root = relationships.root();
  const auto taken = [&](const QByteArray& id) {
    for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling())
      if (id == r.attribute("Id").value()) return true;
    return false;
  };
  bool changed = false;
  for (const Edit& edit : edits) {
    if (edit.part->listed) continue;
    // The first rIdN no relationship has.
    int n = 1;
    while (taken("rId" + QByteArray::number(n))) ++n;
    pugi::xml_node relationship = root.append_child("_");
    SetElementName(relationship, {kRelationshipsNs, "", "Relationship"});
    relationship.append_attribute("Id") = ("rId" + QByteArray::number(n)).constData();
    relationship.append_attribute("Type") = edit.relationshipType;
    relationship.append_attribute("Target") = edit.part->name.constData();
    changed = true;
  }
  changed = RemoveSignatureRelationships(relationships) || changed;
  return changed ? std::optional(relationships.Serialize()) : std::nullopt;
}

void OoxmlPackage::Write(int fd, QByteArray* memory) const {
  const std::vector<Edit> edits = Edits();
  if (edits.empty()) {
    if (memory)
      *memory = bytes_;
    else
      WriteAllAt(fd, bytes_.constData(), bytes_.size(), 0, name_);
    return;
  }
  const std::optional<QByteArray> types = NewContentTypes(edits);
  const std::optional<QByteArray> relationships = NewRelationships(edits);
  if (plain_) {
    // The package's own bytes around the entries that change.
    PlainZip::Edits splice;
    splice.leftOut.assign(signatureEntries_.begin(), signatureEntries_.end());
    for (const Edit& edit : edits)
      splice.entries.push_back(
          {qsizetype(edit.part->entry), edit.part->name, edit.bytes, std::time(nullptr)});
    if (types) splice.entries.push_back({qsizetype(contentTypesEntry_), {}, *types, std::nullopt});
    if (relationships)
      splice.entries.push_back({qsizetype(relationshipsEntry_), {}, *relationships, std::nullopt});
    plain_->Write(splice, fd, memory, name_);
    return;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* input = zip_source_buffer_create(
      bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error);
  // Opened for writing over our own source: libzip then copies every entry
  // the save leaves alone as it is stored.
  RewritableSource* rewritable = nullptr;
  zip_source_t* source = input ? MakeRewritableSource(input, &rewritable, &error) : nullptr;
  zip_t* archive = source ? zip_open_from_source(source, 0, &error) : nullptr;
  const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    Fail(QStringLiteral("cannot be written: %1").arg(text));
  }
  Buffers buffers;
  const std::time_t now = std::time(nullptr);
  bool ok = true;
  for (const Edit& edit : edits)
    ok = ok && (edit.part->entry >= 0
                    ? ReplaceEntry(archive, edit.part->entry, edit.bytes, buffers, now)
                    : AddEntry(archive, edit.part->name.constData(), edit.bytes, buffers, now));
  for (const qint64 signature : signatureEntries_)
    ok = ok && zip_delete(archive, zip_uint64_t(signature)) == 0;
  ok = ok && (!types || ReplaceEntry(archive, contentTypesEntry_, *types, buffers)) &&
       (!relationships || ReplaceEntry(archive, relationshipsEntry_, *relationships, buffers));
  try {
    if (!ok) throw Failure(QString::fromLocal8Bit(zip_strerror(archive)));
    WriteTo(rewritable, fd, memory);
    if (zip_close(archive) != 0) throw Failure(QString::fromLocal8Bit(zip_strerror(archive)));
  } catch (const Failure& failure) {
    zip_discard(archive);
    // A failure that names the file already says all.
    if (failure.description().startsWith(QLatin1String("The file \""))) throw;
    Fail(QStringLiteral("cannot be written: %1").arg(Inner(failure.description())));
  }
}

QByteArray OoxmlPackage::SaveBytes() const {
  QByteArray bytes;
  Write(-1, &bytes);
  return bytes;
}

void OoxmlPackage::SaveFile(const QString& target, engine::SaveQueue& queue) const {
  queue.Replace(
      target, [&](int fd) { Write(fd, nullptr); }, source_);
}

}  // namespace vm::engines::builtin
