/*
 * Reads an OpenDocument spreadsheet or template package through libzip and writes it back with a
 * new meta.xml. OpenFile and OpenBytes wrap a file or a buffer in a zip source, and Open opens the
 * archive read-only, sorting failures into other formats, unreadable files and damaged packages.
 * Check scans the entries once: it records where the mimetype, meta.xml, manifest and signatures
 * entries sit, rejects duplicates, encryption and other document kinds, and keeps the mimetype,
 * manifest and meta bytes. SaveFile and SaveBytes open an output archive over a temporary file or
 * a memory buffer and both hand it to WriteInto, which reads from the still-open source archive.
 */
#include "office/builtin/OdfPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <list>

#include "office/builtin/DurableReplace.h"
#include "office/builtin/FileKind.h"
#include "office/builtin/Manifest.h"
#include "office/builtin/XmlTree.h"
#include "office/builtin/ZipSources.h"
#include "shell/Failure.h"

namespace vm::office::builtin {
namespace {

constexpr char kMimetype[] = "mimetype";
constexpr char kMetaXml[] = "meta.xml";
constexpr char kManifest[] = "META-INF/manifest.xml";
// A document signature covers meta.xml, so it cannot survive a new one (macro
// signatures cover the macros only and stay).
constexpr char kSignatures[] = "META-INF/documentsignatures.xml";
// The start of a file given to WhatIsNotAZip to tell what a non-ZIP file is.
constexpr qsizetype kHeadSize = 16 * 1024;
// Caps the mimetype entry, which holds only a short media type.
constexpr qint64 kMaxMimetype = 1024;

QString ZipErrorText(zip_error_t* error) {
  return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Libzip's description of what went wrong with an archive.
QString ArchiveErrorText(zip_t* archive) { return QString::fromLocal8Bit(zip_strerror(archive)); }

// Holds the buffers that new entries read from until the archive is written.
using Buffers = std::list<QByteArray>;

}  // namespace

OdfPackage::OdfPackage(zip_t* archive, QString name) : archive_(archive), name_(std::move(name)) {}

// Discards rather than closes, so nothing is ever written back to the package that was read.
OdfPackage::~OdfPackage() { zip_discard(archive_); }

std::unique_ptr<OdfPackage> OdfPackage::OpenFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const QByteArray encoded = QFile::encodeName(path);
  auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, why));
  };
  // Not blocking: a named pipe in the list must not hang the run.
  const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail(QStringLiteral("cannot be opened: %1").arg(qt_error_string(errno)));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail(S_ISDIR(info.st_mode) ? QStringLiteral("is a folder")
                               : QStringLiteral("is not a regular file"));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // An empty file is reported as not a ZIP at once, without asking libzip or reading a head.
  if (info.st_size == 0) {
    ::close(fd);
    fail(WhatIsNotAZip(QByteArray()));
  }
  // From here on, closing the FILE also closes fd, so fd must not be closed separately.
  FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    fail(QStringLiteral("cannot be opened: %1").arg(qt_error_string(errno)));
  }
  zip_error_t error;
  zip_error_init(&error);
  // Offset 0 and length -1 take the whole file; once the source exists it owns the FILE, which is
  // why only the failure branch closes it.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (!source) {
    std::fclose(file);
    const QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    fail(QStringLiteral("cannot be opened: %1").arg(text));
  }
  zip_error_fini(&error);
  // The first bytes say what a file is that is no ZIP package.
  const auto head = [fd] {
    QByteArray bytes(kHeadSize, Qt::Uninitialized);
    bytes.truncate(
        std::max<qsizetype>(0, ::pread(fd, bytes.data(), static_cast<size_t>(bytes.size()), 0)));
    return bytes;
  };
  return Open(source, head, name);
}

std::unique_ptr<OdfPackage> OdfPackage::OpenBytes(const QByteArray& bytes, const QString& name) {
  if (bytes.isEmpty())
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, WhatIsNotAZip(bytes)));
  // The zip source reads held in place and never frees it (freep is 0), so the package keeps a
  // reference in bytes_ for as long as the archive lives.
  const QByteArray held = bytes;  // shares the data; the source reads it in place
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(held.constData(), static_cast<zip_uint64_t>(held.size()), 0, &error);
  zip_error_fini(&error);
  if (!source) throw Failure(QStringLiteral("Out of memory."));
  std::unique_ptr<OdfPackage> package = Open(
      source, [&] { return held.left(kHeadSize); }, name);
  package->bytes_ = held;
  return package;
}

std::unique_ptr<OdfPackage> OdfPackage::Open(zip_source_t* source,
                                             const std::function<QByteArray()>& head,
                                             const QString& name) {
  zip_error_t error;
  zip_error_init(&error);
  // The source stays the caller's when opening fails, so each failure branch below frees it before
  // throwing.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    const int code = zip_error_code_zip(&error);
    const QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    QString why;
    if (code == ZIP_ER_NOZIP) {
      const QByteArray start = head();
      why = WhatIsNotAZip(start);
      // Bytes that start with "PK" but are no readable ZIP count as a damaged package; anything
      // else with a readable head, such as a PDF, is another format. An empty head gives a plain
      // Failure.
      if (!start.isEmpty() && !start.startsWith("PK")) {
        zip_source_free(source);
        throw OtherFormatFailure(name, why);
      }
    } else if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN ||
               code == ZIP_ER_MEMORY) {
      why = QStringLiteral("cannot be read: %1").arg(text);
    } else {
      why = QStringLiteral("is a damaged package: %1").arg(text);
    }
    zip_source_free(source);
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, why));
  }
  zip_error_fini(&error);
  // If Check throws, the unique_ptr deletes the package and its destructor discards the archive.
  std::unique_ptr<OdfPackage> package(new OdfPackage(archive, name));
  package->Check();
  return package;
}

// Reads one whole entry inflated, failing with what and name_ in the message when the entry is
// unreadable or larger than limit.
QByteArray OdfPackage::ReadEntry(qint64 index, qint64 limit, const QString& what) const {
  auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" cannot be opened: %2 %3.").arg(name_, what, why));
  };
  zip_stat_t stat;
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    fail(QStringLiteral("cannot be read (%1)").arg(ArchiveErrorText(archive_)));
  const QString tooLarge =
      QStringLiteral(
          "inflates to more than %1 MiB, which no document needs: the package looks "
          "like a ZIP bomb")
          .arg(limit / (1024 * 1024));
  // The size in the directory is checked first so that an honest oversized entry fails before any
  // inflating.
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(limit)) fail(tooLarge);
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
      fail(tooLarge);
    }
    data.append(chunk, static_cast<qsizetype>(got));
  }
  zip_fclose(file);
  return data;
}

void OdfPackage::Check() {
  auto fail = [&](const QString& why) {
    throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name_, why));
  };
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  QSet<QByteArray> names;
  bool officeOpenXml = false;
  // One pass over every entry; duplicate names are rejected, so each recorded index below is the
  // only entry of that name.
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_NAME))
      fail(QStringLiteral("is a damaged package: %1").arg(ArchiveErrorText(archive_)));
    const QByteArray entry(stat.name);
    // Two entries of one name leave it open which one counts.
    if (names.contains(entry))
      fail(QStringLiteral("is a damaged package: it holds two entries named %1")
               .arg(QString::fromUtf8(entry)));
    names.insert(entry);
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
      fail(
          QStringLiteral("is encrypted: its properties are encrypted too and cannot be read "
                         "without the password"));
    if (entry == kMimetype) mimetype_ = i;
    if (entry == kMetaXml) metaEntry_ = i;
    if (entry == kManifest) manifestEntry_ = i;
    if (entry == kSignatures) signatures_ = i;
    // Remembered only to name the format if the package turns out to have no OpenDocument media
    // type.
    if (entry == "[Content_Types].xml") officeOpenXml = true;
  }

  QString mediaType;
  if (mimetype_ >= 0) {
    const QByteArray bytes =
        ReadEntry(mimetype_, kMaxMimetype, QStringLiteral("its mimetype entry"));
    mediaType = QString::fromUtf8(bytes).trimmed();
    zip_stat_t stat;
    zip_stat_index(archive_, static_cast<zip_uint64_t>(mimetype_), 0, &stat);
    // Only a first, stored, exact mimetype entry can go out as it came.
    mimetypeFirstStored_ = mimetype_ == 0 && stat.comp_method == ZIP_CM_STORE;
    // Kept untrimmed: WriteInto copies the old entry only when these bytes equal the media type
    // exactly, so a type with trailing whitespace is written anew.
    mimetypeBytes_ = bytes;
  }
  std::optional<Manifest> manifest;
  if (manifestEntry_ >= 0) {
    manifest_ = ReadEntry(manifestEntry_, kMaxInflatedXml, QStringLiteral("its manifest"));
    try {
      manifest = Manifest::Parse(*manifest_);
    } catch (const Failure& failure) {
      fail(QStringLiteral("is a damaged package: %1").arg(Inner(failure.description())));
    }
    // The mimetype entry wins; the manifest's root type is used only when the mimetype entry is
    // missing or empty.
    if (mediaType.isEmpty()) mediaType = manifest->rootMediaType();
    version_ = manifest->version();
    manifestNamesTemplate_ = manifest->rootMediaType() == QLatin1String(kSpreadsheetTemplateType);
    manifestListsSignatures_ = manifest->lists(QLatin1String(kSignatures));
  }

  auto otherFormat = [&](const QString& what) { throw OtherFormatFailure(name_, what); };
  if (mediaType.isEmpty()) {
    if (officeOpenXml)
      otherFormat(
          QStringLiteral("is an Office Open XML document (.xlsx, .docx or .pptx), not an "
                         "OpenDocument spreadsheet"));
    otherFormat(QStringLiteral("is a ZIP package but not an OpenDocument document"));
  }
  // Only a spreadsheet or spreadsheet template passes; any other media type is reported by its
  // kind name as another format.
  if (mediaType != QLatin1String(kSpreadsheetType) &&
      mediaType != QLatin1String(kSpreadsheetTemplateType))
    otherFormat(QStringLiteral("is another kind of document: %1, not an OpenDocument spreadsheet")
                    .arg(DocumentKindName(mediaType)));
  isTemplate_ = mediaType == QLatin1String(kSpreadsheetTemplateType);
  // Checked after the format, so an encrypted document of another kind is reported as that kind.
  if (manifest && manifest->encrypted())
    fail(
        QStringLiteral("is encrypted: its properties are encrypted too and cannot be read without "
                       "the password"));
  if (metaEntry_ >= 0)
    meta_ = ReadEntry(metaEntry_, kMaxInflatedXml, QStringLiteral("its properties (meta.xml)"));
}

void OdfPackage::WriteInto(zip_t* out, const std::optional<QByteArray>& newMeta,
                           bool keepTemplate) const {
  // A std::list, so buffers added later never move earlier ones; zip_source_buffer reads them in
  // place until zip_close.
  Buffers buffers;
  auto fail = [&]() {
    throw Failure(
        QStringLiteral("The file \"%1\" cannot be written: %2.").arg(name_, ArchiveErrorText(out)));
  };
  // Copies entry index unchanged, keeping its name, method, attributes, extra fields and comment;
  // only failures of the copy itself throw, the metadata is copied where libzip allows.
  auto copyEntry = [&](qint64 index) {
    const auto from = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    if (zip_stat_index(archive_, from, 0, &stat) != 0) fail();
    // The whole entry with the same method: libzip copies the compressed
    // bytes as they are.
    zip_source_t* source = zip_source_zip(out, archive_, from, 0, 0, -1);
    if (!source) fail();
    const zip_int64_t to = zip_file_add(out, stat.name, source, ZIP_FL_ENC_UTF_8);
    if (to < 0) {
      zip_source_free(source);
      fail();
    }
    const auto added = static_cast<zip_uint64_t>(to);
    // An entry added to libzip otherwise gets libzip's default method, so a stored entry is set
    // back to stored.
    if (stat.comp_method == ZIP_CM_STORE &&
        zip_set_file_compression(out, added, ZIP_CM_STORE, 0) != 0)
      fail();
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, from, 0, &system, &attributes) == 0)
      zip_file_set_external_attributes(out, added, 0, system, attributes);
    // Extra fields (time stamps, owners) are kept where libzip allows it.
    for (const zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
      // Each extra field is added with ZIP_EXTRA_FIELD_NEW, so the copy gets as many fields as the
      // source had.
      const zip_int16_t fields = zip_file_extra_fields_count(archive_, from, where);
      for (zip_int16_t k = 0; k < fields; ++k) {
        zip_uint16_t id = 0;
        zip_uint16_t length = 0;
        const zip_uint8_t* data = zip_file_extra_field_get(
            archive_, from, static_cast<zip_uint16_t>(k), &id, &length, where);
        if (data)
          zip_file_extra_field_set(out, added, id, ZIP_EXTRA_FIELD_NEW, data, length, where);
      }
    }
    zip_uint32_t commentLength = 0;
    const char* comment = zip_file_get_comment(archive_, from, &commentLength, ZIP_FL_ENC_RAW);
    if (comment && commentLength > 0)
      zip_file_set_comment(out, added, comment, static_cast<zip_uint16_t>(commentLength), 0);
  };
  // A new entry: the mimetype stored, XML deflated. It takes the time of the
  // entry it stands for, when there was one.
  auto addEntry = [&](const char* name, QByteArray bytes, qint64 timeOf) {
    // The current time is used when timeOf is -1 or that entry has no valid time, as for a new
    // meta.xml.
    std::time_t modified = std::time(nullptr);
    zip_stat_t stat;
    if (timeOf >= 0 && zip_stat_index(archive_, static_cast<zip_uint64_t>(timeOf), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_MTIME))
      modified = stat.mtime;
    const bool store = qstrcmp(name, kMimetype) == 0;
    zip_source_t* source = nullptr;
    if (store) {
      // The bytes move into buffers so that they outlive this lambda until zip_close reads them.
      buffers.push_back(std::move(bytes));
      source = zip_source_buffer(out, buffers.back().constData(),
                                 static_cast<zip_uint64_t>(buffers.back().size()), 0);
    } else {
      zip_error_t error;
      zip_error_init(&error);
      // Every new entry other than the mimetype goes through MakeDeflatedSource, which is given
      // the entry's time.
      source = MakeDeflatedSource(bytes, modified, &error);
      zip_error_fini(&error);
    }
    if (!source) fail();
    const zip_int64_t to = zip_file_add(out, name, source, ZIP_FL_ENC_UTF_8);
    if (to < 0) {
      zip_source_free(source);
      fail();
    }
    if (store && zip_set_file_compression(out, static_cast<zip_uint64_t>(to), ZIP_CM_STORE, 0) != 0)
      fail();
    zip_file_set_mtime(out, static_cast<zip_uint64_t>(to), modified, 0);
  };

  // The manifest changes only where it must: a template's type, a new
  // meta.xml to list, a signature it lists that is left out.
  std::optional<QByteArray> newManifest;
  // True only when there was no meta.xml to replace but one is to be written, so the manifest must
  // list it.
  const bool listMeta = metaEntry_ < 0 && newMeta;
  const bool retype = manifestNamesTemplate_ && !keepTemplate;
  // The signatures entry is removed whenever the manifest is rewritten; changed() decides whether
  // anything differs, so an untouched manifest keeps its original bytes.
  if (manifest_ && (retype || listMeta || manifestListsSignatures_)) {
    Manifest manifest = Manifest::Parse(*manifest_);
    if (retype) manifest.setRootMediaType(QLatin1String(kSpreadsheetType));
    if (listMeta) manifest.addFileEntry(QLatin1String(kMetaXml), QStringLiteral("text/xml"));
    manifest.removeFileEntry(QLatin1String(kSignatures));
    if (manifest.changed()) newManifest = manifest.Serialize();
  }

  // The mimetype entry goes first and stored, so that the type can be read at
  // a fixed place.
  const QByteArray mediaType(keepTemplate && isTemplate_ ? kSpreadsheetTemplateType
                                                         : kSpreadsheetType);
  // For example, a template saved with keepTemplate false gets the spreadsheet type, which differs
  // from the stored bytes, so a new mimetype entry is added with the old entry's time.
  if (mimetypeFirstStored_ && mimetypeBytes_ == mediaType)
    copyEntry(mimetype_);
  else
    addEntry(kMimetype, mediaType, mimetype_);
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // The mimetype was already written first and the document signature is left out, since the new
    // meta.xml would break it.
    if (i == mimetype_ || i == signatures_) continue;
    // The new meta.xml and manifest take the old entries' places, keeping the package's order.
    if (i == metaEntry_ && newMeta)
      addEntry(kMetaXml, *newMeta, -1);
    else if (i == manifestEntry_ && newManifest)
      addEntry(kManifest, *newManifest, manifestEntry_);
    else
      copyEntry(i);
  }
  // A package that had no meta.xml gets it as its last entry.
  if (metaEntry_ < 0 && newMeta) addEntry(kMetaXml, *newMeta, -1);

  int commentLength = 0;
  const char* comment = zip_get_archive_comment(archive_, &commentLength, ZIP_FL_ENC_RAW);
  if (comment && commentLength > 0)
    zip_set_archive_comment(out, comment, static_cast<zip_uint16_t>(commentLength));

  // Nothing reaches the output until zip_close; if it fails, the caller discards out.
  if (zip_close(out) != 0) fail();
}

void OdfPackage::SaveFile(const QString& target, const std::optional<QByteArray>& newMeta,
                          bool keepTemplate) const {
  // Runs inside ReplaceDurably, so any throw here removes the temporary file and leaves target as
  // it was.
  ReplaceDurably(target, [&](int fd) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = MakeZipFileTarget(fd, &error);
    zip_t* out = file ? zip_open_from_source(file, ZIP_TRUNCATE, &error) : nullptr;
    if (!out) {
      if (file) zip_source_free(file);
      const QString text = ZipErrorText(&error);
      zip_error_fini(&error);
      throw Failure(QStringLiteral("The file \"%1\" cannot be written: %2.")
                        .arg(QDir::toNativeSeparators(target), text));
    }
    zip_error_fini(&error);
    try {
      WriteInto(out, newMeta, keepTemplate);
    } catch (...) {
      // Frees the output archive without writing; the temporary file is removed as the exception
      // leaves ReplaceDurably.
      zip_discard(out);
      throw;
    }
  });
}

QByteArray OdfPackage::SaveBytes(const std::optional<QByteArray>& newMeta,
                                 bool keepTemplate) const {
  zip_error_t error;
  zip_error_init(&error);
  // An empty, growing memory buffer that the archive writes into.
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* out = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!out) {
    if (target) zip_source_free(target);
    throw Failure(QStringLiteral("Out of memory."));
  }
  // Without this extra reference, zip_close would free the buffer together with the archive,
  // leaving nothing to read back.
  zip_source_keep(target);
  try {
    WriteInto(out, newMeta, keepTemplate);
  } catch (...) {
    // zip_discard drops the archive's reference and zip_source_free the one kept above.
    zip_discard(out);
    zip_source_free(target);
    throw;
  }
  QByteArray bytes;
  zip_stat_t stat;
  // The written archive is read back from the buffer source; if stat or open fails the result is
  // an empty array.
  if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
    bytes.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t got = zip_source_read(target, bytes.data(), stat.size);
    // A failed read gives an empty array; a short read keeps just the bytes that came.
    bytes.resize(got < 0 ? 0 : static_cast<qsizetype>(got));
    zip_source_close(target);
  }
  zip_source_free(target);
  return bytes;
}

}  // namespace vm::office::builtin
