#include "engines/builtin/OdfPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <list>
#include <utility>

#include "save/DurableSave.h"
#include "engine/EngineFailures.h"
#include "engine/LocalPath.h"
#include "save/SaveQueue.h"
#include "engines/builtin/FileKind.h"
#include "engines/builtin/xml/Manifest.h"
#include "engines/builtin/xml/XmlTree.h"
#include "engines/builtin/zip/StoredNames.h"
#include "engines/builtin/zip/WholeFile.h"
#include "engines/builtin/zip/ZipEdits.h"
#include "engines/builtin/zip/ZipSources.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

constexpr char kMimetype[] = "mimetype";
constexpr char kMetaXml[] = "meta.xml";
constexpr char kManifest[] = "META-INF/manifest.xml";
// A document signature covers meta.xml, so it cannot survive a new one (macro
// signatures cover the macros only and stay).
constexpr char kSignatures[] = "META-INF/documentsignatures.xml";
constexpr qsizetype kHeadSize = 16 * 1024;

QString ZipErrorText(zip_error_t* error) {
  return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Libzip's description of what went wrong with an archive.
QString ArchiveErrorText(zip_t* archive) { return QString::fromLocal8Bit(zip_strerror(archive)); }

// Where the whole-file read stops; kReadWholeUpTo unless a test lowers it.
std::atomic<qint64> readWholeUpTo{kReadWholeUpTo};

// Attributes, extra fields and comment of an entry copied into another archive.
void CopyEntryDetails(zip_t* from, zip_uint64_t index, zip_t* to, zip_uint64_t added) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(from, index, 0, &system, &attributes) == 0)
    zip_file_set_external_attributes(to, added, 0, system, attributes);
  for (const zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
    const zip_int16_t fields = zip_file_extra_fields_count(from, index, where);
    for (zip_int16_t k = 0; k < fields; ++k) {
      zip_uint16_t id = 0;
      zip_uint16_t length = 0;
      const zip_uint8_t* data =
          zip_file_extra_field_get(from, index, static_cast<zip_uint16_t>(k), &id, &length, where);
      if (data) zip_file_extra_field_set(to, added, id, ZIP_EXTRA_FIELD_NEW, data, length, where);
    }
  }
  zip_uint32_t commentLength = 0;
  const char* comment = zip_file_get_comment(from, index, &commentLength, ZIP_FL_ENC_RAW);
  if (comment && commentLength > 0)
    zip_file_set_comment(to, added, comment, static_cast<zip_uint16_t>(commentLength), 0);
}

}  // namespace

qint64 OdfPackage::SetReadWholeUpTo(qint64 bytes) { return readWholeUpTo.exchange(bytes); }

OdfPackage::OdfPackage(zip_t* archive, RewritableSource* rewritable, QString name)
    : archive_(archive), rewritable_(rewritable), name_(std::move(name)) {}

OdfPackage::~OdfPackage() {
  if (archive_) zip_discard(archive_);
  if (reopenFrom_ >= 0) ::close(reopenFrom_);
}

std::unique_ptr<OdfPackage> OdfPackage::OpenFile(const QString& path, engine::KindSet kinds) {
  return RefuseOfficeOpenXml(ReadFile(path, kinds));
}

std::unique_ptr<OdfPackage> OdfPackage::OpenBytes(const QByteArray& bytes, const QString& name,
                                                  engine::KindSet kinds) {
  return RefuseOfficeOpenXml(ReadBytes(bytes, name, kinds));
}

std::unique_ptr<OdfPackage> OdfPackage::OpenFileUnlessOfficeOpenXml(const QString& path,
                                                                    engine::KindSet kinds) {
  std::unique_ptr<OdfPackage> package = ReadFile(path, kinds);
  if (package->foundOfficeOpenXml_) return nullptr;
  return package;
}

std::unique_ptr<OdfPackage> OdfPackage::RefuseOfficeOpenXml(std::unique_ptr<OdfPackage> package) {
  if (package->foundOfficeOpenXml_)
    throw OfficeOpenXmlFound(
        package->name_,
        QStringLiteral("is an Office Open XML document (.xlsx, .docx or .pptx), not an "
                       "OpenDocument spreadsheet"));
  return package;
}

std::unique_ptr<OdfPackage> OdfPackage::ReadFile(const QString& path, engine::KindSet kinds) {
  const QString name = QFileInfo(path).fileName();
  auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, why));
  };
  // A save checks against identity that what it copies is still what was read.
  const auto [fd, info, identity] = OpenRegularFile(path);
  if (info.st_size == 0) {
    ::close(fd);
    fail(WhatIsNotAZip(QByteArray()));
  }
  // A small package is read in one go: libzip reading it through a file
  // seeks and reads a few bytes at a time, several times per entry.
  if (info.st_size <= readWholeUpTo.load(std::memory_order_relaxed)) {
    std::optional<QByteArray> bytes = ReadUpTo(fd, info.st_size);
    ::close(fd);
    if (!bytes) fail(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    std::unique_ptr<OdfPackage> package = ReadBytes(*bytes, name, kinds);
    package->source_ = identity;
    return package;
  }
  // A large plain package stays where it is: a save copies its entries from
  // the file, with no copy through this process where the kernel can.
  if (std::unique_ptr<OdfPackage> package = OpenPlainFile(fd, info.st_size, name, kinds)) {
    package->source_ = identity;
    return package;
  }
  try {
    RefuseNameClash(fd, info.st_size, name);
  } catch (...) {
    ::close(fd);
    throw;
  }
  FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    fail(QStringLiteral("cannot be opened: %1").arg(qt_error_string(errno)));
  }
  // Entries are copied a few kilobytes at a time; a larger buffer than
  // stdio's own saves most of the reads.
  std::setvbuf(file, nullptr, _IOFBF, 256 * 1024);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (!source) {
    std::fclose(file);
    const QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    fail(QStringLiteral("cannot be opened: %1").arg(text));
  }
  zip_error_fini(&error);
  // The first bytes say what a file is that is no ZIP package, with the
  // directory of a compound file.
  const auto head = [descriptor = fd] {
    const auto read = [&](qint64 offset, qint64 length) {
      QByteArray bytes(length, Qt::Uninitialized);
      bytes.truncate(std::max<qsizetype>(
          0, ::pread(descriptor, bytes.data(), static_cast<size_t>(length), offset)));
      return bytes;
    };
    QByteArray bytes = read(0, kHeadSize);
    if (const std::optional<qint64> directory = CompoundDirectoryAt(bytes))
      bytes += read(*directory, kCompoundDirectoryBytes);
    return bytes;
  };
  std::unique_ptr<OdfPackage> package = Open(source, head, name, kinds);
  package->reopenFrom_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  package->source_ = identity;
  return package;
}

std::unique_ptr<OdfPackage> OdfPackage::OpenPlainFile(int fd, qint64 size, const QString& name,
                                                      engine::KindSet kinds) {
  std::optional<PlainZip> plain = PlainZip::ReadFile(fd, size);
  if (!plain) return nullptr;
  std::unique_ptr<OdfPackage> package(new OdfPackage(nullptr, nullptr, name));
  package->kinds_ = kinds;
  package->plain_ = std::move(plain);
  package->reopenFrom_ = fd;  // the package's own now, for libzip too should a save need it
  if (package->CheckPlain()) return package;
  package->reopenFrom_ = -1;  // given back for libzip to read
  return nullptr;
}

std::unique_ptr<OdfPackage> OdfPackage::ReadBytes(const QByteArray& bytes, const QString& name,
                                                  engine::KindSet kinds) {
  if (bytes.isEmpty())
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, WhatIsNotAZip(bytes)));
  const QByteArray held = bytes;  // shares the data; the source reads it in place
  if (std::optional<PlainZip> plain = PlainZip::Read(held)) {
    std::unique_ptr<OdfPackage> package(new OdfPackage(nullptr, nullptr, name));
    package->bytes_ = held;
    package->plain_ = std::move(plain);
    package->kinds_ = kinds;
    if (package->CheckPlain()) return package;
  }
  RefuseNameClash(held, name);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(held.constData(), static_cast<zip_uint64_t>(held.size()), 0, &error);
  zip_error_fini(&error);
  if (!source) throw Failure(QStringLiteral("Out of memory."));
  const auto head = [&] {
    QByteArray bytes = held.left(kHeadSize);
    if (const std::optional<qint64> directory = CompoundDirectoryAt(bytes))
      bytes += held.mid(*directory, kCompoundDirectoryBytes);
    return bytes;
  };
  std::unique_ptr<OdfPackage> package = Open(source, head, name, kinds);
  package->bytes_ = held;
  return package;
}

std::unique_ptr<OdfPackage> OdfPackage::Open(zip_source_t* input,
                                             const std::function<QByteArray()>& head,
                                             const QString& name, engine::KindSet kinds) {
  zip_error_t error;
  zip_error_init(&error);
  // Opened for writing, though only ever written to another file: libzip then
  // writes every entry a save leaves alone as it stands.
  RewritableSource* rewritable = nullptr;
  zip_source_t* source = MakeRewritableSource(input, &rewritable, &error);
  if (!source) {
    zip_error_fini(&error);
    throw Failure(QStringLiteral("Out of memory."));
  }
  zip_t* archive = zip_open_from_source(source, 0, &error);
  if (!archive) {
    const int code = zip_error_code_zip(&error);
    const QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    QString why;
    if (code == ZIP_ER_NOZIP) {
      const QByteArray start = head();
      why = WhatIsNotAZip(start);
      if (!start.isEmpty() && !start.startsWith("PK")) {
        zip_source_free(source);
        throw engine::OtherFormatFailure(name, why, OfficeMayOpenAsSpreadsheet(start));
      }
    } else if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN ||
               code == ZIP_ER_MEMORY) {
      why = QStringLiteral("cannot be read: %1").arg(text);
    } else if (code == ZIP_ER_NOENT) {
      // libzip's "No such file" here is an entry whose stated size or place
      // cannot be, not a missing file.
      why = QStringLiteral(
          "is a damaged package: its directory states sizes or places that cannot be");
    } else {
      why = QStringLiteral("is a damaged package: %1").arg(text);
    }
    zip_source_free(source);
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, why));
  }
  zip_error_fini(&error);
  std::unique_ptr<OdfPackage> package(new OdfPackage(archive, rewritable, name));
  package->kinds_ = kinds;
  package->Check();
  return package;
}

// A deflated entry whose stated sizes are within bounds is read as it is
// stored and inflated at once: libzip's own reading sets up a fresh inflate
// stream, a checksum layer and their buffers for each entry. None when
// anything is amiss; the entry is then read the long way, which says what.
std::optional<QByteArray> OdfPackage::ReadDeflated(qint64 index, qint64 limit) const {
  zip_stat_t stat;
  constexpr zip_uint64_t kNeeded =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & kNeeded) != kNeeded || stat.comp_method != ZIP_CM_DEFLATE ||
      stat.size > static_cast<zip_uint64_t>(limit) ||
      stat.comp_size > static_cast<zip_uint64_t>(limit) ||
      ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE))
    return std::nullopt;
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (!file) return std::nullopt;
  QByteArray deflated(static_cast<qsizetype>(stat.comp_size), Qt::Uninitialized);
  const zip_int64_t got = zip_fread(file, deflated.data(), stat.comp_size);
  zip_fclose(file);
  if (got != static_cast<zip_int64_t>(stat.comp_size)) return std::nullopt;
  return InflateExactly(deflated, static_cast<qint64>(stat.size), stat.crc);
}

QByteArray OdfPackage::ReadEntry(qint64 index, qint64 limit, const QString& what) const {
  if (std::optional<QByteArray> quick = ReadDeflated(index, limit)) return *std::move(quick);
  auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" cannot be opened: %2 %3.").arg(name_, what, why));
  };
  zip_stat_t stat;
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    fail(QStringLiteral("cannot be read (%1)").arg(ArchiveErrorText(archive_)));
  const auto tooLarge = [limit] {
    return QStringLiteral(
               "inflates to more than %1 MiB, which no document needs: the package looks "
               "like a ZIP bomb")
        .arg(limit / (1024 * 1024));
  };
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(limit))
    fail(tooLarge());
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) fail(QStringLiteral("cannot be read (%1)").arg(ArchiveErrorText(archive_)));
  QByteArray data;
  char chunk[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
    if (got < 0) {
      const QString text = QString::fromLocal8Bit(zip_file_strerror(file));
      zip_fclose(file);
      fail(QStringLiteral("is damaged (%1)").arg(text));
    }
    if (got == 0) break;
    // The stated size may lie; count what really comes out.
    if (data.size() + got > limit) {
      zip_fclose(file);
      fail(tooLarge());
    }
    data.append(chunk, static_cast<qsizetype>(got));
  }
  zip_fclose(file);
  return data;
}

void OdfPackage::NoteEntry(qint64 index, QByteArrayView name, bool& officeOpenXml) {
  if (name == QByteArrayView(kMimetype)) mimetype_ = index;
  if (name == QByteArrayView(kMetaXml)) metaEntry_ = index;
  if (name == QByteArrayView(kManifest)) manifestEntry_ = index;
  if (name == QByteArrayView(kSignatures)) signatures_ = index;
  if (name == QByteArrayView("[Content_Types].xml")) officeOpenXml = true;
}

void OdfPackage::Check() {
  auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name_, why));
  };
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  // No entries, no document: nothing an office could open either.
  if (count == 0)
    throw engine::OtherFormatFailure(
        name_, QStringLiteral("is an empty ZIP package: it holds no entries"), false);
  // Views of the names the archive holds: no copy of each name per package.
  QSet<QByteArrayView> names;
  names.reserve(static_cast<qsizetype>(count));
  bool officeOpenXml = false;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_NAME))
      fail(QStringLiteral("is a damaged package: %1").arg(ArchiveErrorText(archive_)));
    const QByteArrayView entry(stat.name);
    // Two entries of one name leave it open which one counts.
    if (names.contains(entry))
      fail(QStringLiteral("is a damaged package: it holds two entries named %1")
               .arg(QString::fromUtf8(entry.data(), entry.size())));
    names.insert(entry);
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
      fail(
          QStringLiteral("is encrypted: its properties are encrypted too and cannot be read "
                         "without the password"));
    NoteEntry(i, entry, officeOpenXml);
  }

  std::optional<QByteArray> mimetype;
  if (mimetype_ >= 0) {
    mimetype = ReadEntry(mimetype_, kMaxMimetype, QStringLiteral("its mimetype entry"));
    zip_stat_t stat;
    zip_stat_index(archive_, static_cast<zip_uint64_t>(mimetype_), 0, &stat);
    // Only a first, stored, exact mimetype entry can go out as it came.
    mimetypeFirstStored_ = mimetype_ == 0 && stat.comp_method == ZIP_CM_STORE;
  }
  if (manifestEntry_ >= 0)
    manifest_ = ReadEntry(manifestEntry_, kMaxInflatedXml, QStringLiteral("its manifest"));
  Understand(mimetype, officeOpenXml, [this] {
    return ReadEntry(metaEntry_, kMaxInflatedXml, QStringLiteral("its properties (meta.xml)"));
  });
}

bool OdfPackage::CheckPlain() {
  const std::vector<PlainZipEntry>& entries = plain_->entries();
  // Anything amiss in an entry is left to libzip, which reads and names it.
  const auto content = [&](qint64 index, qint64 limit) {
    return plain_->Content(entries[static_cast<std::size_t>(index)], limit);
  };
  std::vector<QByteArrayView> names;
  names.reserve(entries.size());
  bool officeOpenXml = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    names.push_back(entries[i].name);
    NoteEntry(static_cast<qint64>(i), entries[i].name, officeOpenXml);
  }
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) return false;

  std::optional<QByteArray> mimetype;
  if (mimetype_ >= 0 && !(mimetype = content(mimetype_, kMaxMimetype))) return false;
  mimetypeFirstStored_ = mimetype_ == 0 && entries[0].method == 0;
  if (manifestEntry_ >= 0 && !(manifest_ = content(manifestEntry_, kMaxInflatedXml))) return false;
  std::optional<QByteArray> meta;
  if (metaEntry_ >= 0 && !(meta = content(metaEntry_, kMaxInflatedXml))) return false;
  Understand(mimetype, officeOpenXml, [&] { return *std::move(meta); });
  return true;
}

void OdfPackage::Understand(const std::optional<QByteArray>& mimetype, bool officeOpenXml,
                            const std::function<QByteArray()>& readMeta) {
  auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name_, why));
  };
  QString mediaType;
  if (mimetype) {
    mediaType = QString::fromUtf8(*mimetype).trimmed();
    mimetypeBytes_ = *mimetype;
  }
  std::optional<Manifest> manifest;
  if (manifest_) {
    try {
      manifest = Manifest::Parse(*manifest_);
    } catch (const Failure& failure) {
      fail(QStringLiteral("is a damaged package: %1").arg(Inner(failure.description())));
    }
    const QString rootMediaType = manifest->rootMediaType();
    if (mediaType.isEmpty()) mediaType = rootMediaType;
    version_ = manifest->version();
    manifestNamesTemplate_ = rootMediaType == QLatin1String(kSpreadsheetTemplateType);
    manifestListsSignatures_ = manifest->lists(QLatin1String(kSignatures));
  }

  auto otherFormat = [&](const QString& what) { throw engine::OtherFormatFailure(name_, what); };
  if (mediaType.isEmpty()) {
    if (officeOpenXml) {
      foundOfficeOpenXml_ = true;  // the caller says so, or hands it to another reader
      return;
    }
    otherFormat(QStringLiteral("is a ZIP package but not an OpenDocument document"));
  }
  // What declares itself another kind never goes to an office to become a
  // spreadsheet.
  if (!IsAccepted(mediaType, kinds_))
    throw engine::OtherFormatFailure(
        name_,
        QStringLiteral("is another kind of document: %1, not an OpenDocument spreadsheet")
            .arg(DocumentKindName(mediaType)),
        false);
  mediaType_ = mediaType;
  isTemplate_ = IsTemplateType(mediaType);
  if (manifest && manifest->encrypted())
    fail(
        QStringLiteral("is encrypted: its properties are encrypted too and cannot be read without "
                       "the password"));
  if (metaEntry_ >= 0) meta_ = readMeta();
}

OdfPackage::Edits OdfPackage::EditsFor(const std::optional<QByteArray>& newMeta,
                                       bool keepTemplate) const {
  Edits edits;
  // Only a spreadsheet can be saved as one; any other kind stays what it is.
  const bool spreadsheet = IsSpreadsheetType(mediaType_);
  if (!spreadsheet)
    edits.mediaType = mediaType_.toUtf8();
  else
    edits.mediaType = keepTemplate && isTemplate_ ? kSpreadsheetTemplateType : kSpreadsheetType;
  edits.meta = newMeta;
  edits.manifest = NewManifest(metaEntry_ < 0 && newMeta,
                               spreadsheet && manifestNamesTemplate_ && !keepTemplate);
  return edits;
}

// The manifest changes only where it must: a template's type, a new meta.xml
// to list, a signature it lists that is left out.
std::optional<QByteArray> OdfPackage::NewManifest(bool listMeta, bool retype) const {
  if (!manifest_ || !(retype || listMeta || manifestListsSignatures_)) return std::nullopt;
  Manifest manifest = Manifest::Parse(*manifest_);
  if (retype) manifest.setRootMediaType(QLatin1String(kSpreadsheetType));
  if (listMeta) manifest.addFileEntry(QLatin1String(kMetaXml), QStringLiteral("text/xml"));
  manifest.removeFileEntry(QLatin1String(kSignatures));
  if (!manifest.changed()) return std::nullopt;
  return manifest.Serialize();
}

void OdfPackage::FailWriting(zip_t* archive) const {
  // A copy fails as often for what it reads as for what it writes: the
  // words say which side it was.
  const QString text = ArchiveErrorText(archive);
  switch (zip_error_code_zip(zip_get_error(archive))) {
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
      throw Failure(QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name_, text));
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      throw Failure(QStringLiteral("The file \"%1\" is a damaged package: %2.").arg(name_, text));
    default:
      throw Failure(QStringLiteral("The file \"%1\" cannot be written: %2.").arg(name_, text));
  }
}

void OdfPackage::Write(int fd, QByteArray* memory, const std::optional<QByteArray>& newMeta,
                       bool keepTemplate) const {
  const Edits edits = EditsFor(newMeta, keepTemplate);
  // The mimetype entry goes first and stored, so that the type can be read at
  // a fixed place. Where it already stands so and says the right type, the
  // package is rewritten in its own order; otherwise its entries are copied
  // into a new archive after a new mimetype entry.
  const bool inItsOwnOrder = mimetypeFirstStored_ && mimetypeBytes_ == edits.mediaType;
  if (inItsOwnOrder && plain_)
    WritePlain(fd, memory, edits);
  else if (inItsOwnOrder)
    Rewrite(fd, memory, edits);
  else
    WriteCopy(fd, memory, edits);
}

void OdfPackage::Rewrite(int fd, QByteArray* memory, const Edits& edits) const {
  if (!archive_) Reopen();
  // Spent either way: libzip frees it once written, and a failed save leaves
  // it changed.
  zip_t* archive = std::exchange(archive_, nullptr);
  Buffers buffers;
  try {
    EditInPlace(archive, edits, buffers);
    WriteTo(rewritable_, fd, memory);
    if (zip_close(archive) != 0) FailWriting(archive);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
}

void OdfPackage::WritePlain(int fd, QByteArray* memory, const Edits& edits) const {
  PlainZip::Edits splice;
  if (signatures_ >= 0) splice.leftOut.push_back(signatures_);
  if (edits.manifest) splice.entries.push_back({manifestEntry_, {}, *edits.manifest, std::nullopt});
  if (edits.meta) splice.entries.push_back({metaEntry_, kMetaXml, *edits.meta, std::time(nullptr)});
  plain_->Write(splice, fd, memory, name_);
}

// Opens the archive again over the bytes or the open file it came from,
// which a save after the first one needs.
void OdfPackage::Reopen() const {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* input = nullptr;
  FILE* file = nullptr;
  if (reopenFrom_ < 0) {
    input = zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()),
                                     0, &error);
  } else {
    const int fd = ::fcntl(reopenFrom_, F_DUPFD_CLOEXEC, 0);
    file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file && fd >= 0) ::close(fd);
    input = file ? zip_source_filep_create(file, 0, -1, &error) : nullptr;
    if (!input && file) std::fclose(file);
  }
  zip_source_t* source = input ? MakeRewritableSource(input, &rewritable_, &error) : nullptr;
  archive_ = source ? zip_open_from_source(source, 0, &error) : nullptr;
  const QString text = ZipErrorText(&error);
  zip_error_fini(&error);
  if (archive_) return;
  if (source) zip_source_free(source);
  throw Failure(QStringLiteral("The file \"%1\" cannot be read: %2.").arg(name_, text));
}

void OdfPackage::EditInPlace(zip_t* archive, const Edits& edits, Buffers& buffers) const {
  const std::time_t now = std::time(nullptr);
  const bool ok =
      (signatures_ < 0 || zip_delete(archive, static_cast<zip_uint64_t>(signatures_)) == 0) &&
      (!edits.manifest || ReplaceEntry(archive, manifestEntry_, *edits.manifest, buffers)) &&
      (!edits.meta ||
       (metaEntry_ >= 0 ? ReplaceEntry(archive, metaEntry_, *edits.meta, buffers, now)
                        : AddEntry(archive, kMetaXml, *edits.meta, buffers, now)));
  if (!ok) FailWriting(archive);
  // libzip writes nothing for an archive without changes; restating the first
  // entry's time has it write the whole package all the same.
  const bool unchanged = signatures_ < 0 && !edits.manifest && !edits.meta;
  if (unchanged && zip_file_set_mtime(archive, static_cast<zip_uint64_t>(mimetype_),
                                      TimeOf(archive, mimetype_), 0) != 0)
    FailWriting(archive);
}

void OdfPackage::WriteCopy(int fd, QByteArray* memory, const Edits& edits) const {
  if (!archive_) Reopen();
  zip_error_t error;
  zip_error_init(&error);
  RewritableSource* target = nullptr;
  zip_source_t* file = MakeRewritableSource(nullptr, &target, &error);
  zip_t* out = file ? zip_open_from_source(file, ZIP_TRUNCATE, &error) : nullptr;
  if (!out) {
    if (file) zip_source_free(file);
    const QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    throw Failure(QStringLiteral("The file \"%1\" cannot be written: %2.").arg(name_, text));
  }
  zip_error_fini(&error);
  WriteTo(target, fd, memory);
  Buffers buffers;
  try {
    CopyEntries(out, edits, buffers);
    if (zip_close(out) != 0) FailWriting(out);
  } catch (...) {
    zip_discard(out);
    throw;
  }
}

void OdfPackage::CopyEntries(zip_t* out, const Edits& edits, Buffers& buffers) const {
  const auto add = [&](const char* name, const QByteArray& bytes, std::time_t modified) {
    if (!AddEntry(out, name, bytes, buffers, modified)) FailWriting(out);
  };
  add(kMimetype, edits.mediaType, TimeOf(archive_, mimetype_));
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (i == mimetype_ || i == signatures_) continue;
    if (i == metaEntry_ && edits.meta)
      add(kMetaXml, *edits.meta, std::time(nullptr));
    else if (i == manifestEntry_ && edits.manifest)
      add(kManifest, *edits.manifest, TimeOf(archive_, manifestEntry_));
    else
      CopyEntry(out, i);
  }
  if (metaEntry_ < 0 && edits.meta) add(kMetaXml, *edits.meta, std::time(nullptr));
  int commentLength = 0;
  const char* comment = zip_get_archive_comment(archive_, &commentLength, ZIP_FL_ENC_RAW);
  if (comment && commentLength > 0)
    zip_set_archive_comment(out, comment, static_cast<zip_uint16_t>(commentLength));
}

// The whole entry as stored, with its attributes, extra fields (time stamps,
// owners) and comment: libzip copies the compressed bytes as they are.
void OdfPackage::CopyEntry(zip_t* out, qint64 index) const {
  const auto from = static_cast<zip_uint64_t>(index);
  zip_stat_t stat;
  if (zip_stat_index(archive_, from, 0, &stat) != 0) FailWriting(archive_);
  zip_source_t* source = zip_source_zip(out, archive_, from, ZIP_FL_COMPRESSED, 0, -1);
  if (!source) FailWriting(out);
  const zip_int64_t to = zip_file_add(out, stat.name, source, ZIP_FL_ENC_UTF_8);
  if (to < 0) {
    zip_source_free(source);
    FailWriting(out);
  }
  const auto added = static_cast<zip_uint64_t>(to);
  if (stat.comp_method == ZIP_CM_STORE &&
      zip_set_file_compression(out, added, ZIP_CM_STORE, 0) != 0)
    FailWriting(out);
  CopyEntryDetails(archive_, from, out, added);
}

void OdfPackage::SaveFile(const QString& target, const std::optional<QByteArray>& newMeta,
                          bool keepTemplate) const {
  engine::ReplaceDurably(
      target, [&](int fd) { Write(fd, nullptr, newMeta, keepTemplate); }, source_);
}

void OdfPackage::SaveFile(const QString& target, const std::optional<QByteArray>& newMeta,
                          bool keepTemplate, engine::SaveQueue& queue) const {
  queue.Replace(
      target, [&](int fd) { Write(fd, nullptr, newMeta, keepTemplate); }, source_);
}

QByteArray OdfPackage::SaveBytes(const std::optional<QByteArray>& newMeta,
                                 bool keepTemplate) const {
  QByteArray bytes;
  Write(-1, &bytes, newMeta, keepTemplate);
  return bytes;
}

}  // namespace vm::engines::builtin
