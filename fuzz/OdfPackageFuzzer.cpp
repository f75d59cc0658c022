// libFuzzer target: opens any bytes as a package, reads its properties, sets
// new ones and rewrites it; the rewritten package must pass libzip's strict
// reading, open again and read back what was set. Each input is opened both
// ways a package can be: from memory, and from a file read where it lies
// (which the engine keeps for files over a megabyte; here every file goes
// that way), and both must come to the same. Wherever the engine's own
// reader accepts a package, libzip must read the same entries with the same
// bytes from it, except for names: the engine's are the stored ones, where
// libzip may read the name a Unicode-Path field gives; a package whose
// field names an entry otherwise never goes to libzip. Refusals
// (vm::Failure) are fine, anything else is a find.
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/Keywords.h"
#include "engines/builtin/OdfPackage.h"
#include "engines/builtin/xml/MetaXml.h"
#include "engines/builtin/xml/XmlTree.h"
#include "engines/builtin/zip/PlainZip.h"
#include "engines/builtin/zip/StoredNames.h"
#include "engines/builtin/zip/ZipSources.h"
#include "shell/Failure.h"

using namespace vm::engines::builtin;

namespace {

constexpr vm::engine::Property kProperties[] = {
    vm::engine::Property::Title, vm::engine::Property::Subject, vm::engine::Property::Keywords,
    vm::engine::Property::Comments};
// Entries are inflated up to this size for comparing: enough for what fits
// in an input, without letting a ZIP bomb slow the run down.
constexpr qint64 kCompareUpTo = 4 * 1024 * 1024;

// Aborts, saying which check failed.
void Check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "OdfPackageFuzzer.cpp:%d: check failed\n", line);
  std::abort();
}

// A package opened by libzip over bytes in memory; without flags, libzip
// reads it as it does for the engine.
class Libzip {
 public:
  Libzip(const QByteArray& bytes, int flags) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    archive_ = source ? zip_open_from_source(source, flags, &error) : nullptr;
    if (!archive_ && source) zip_source_free(source);
    zip_error_fini(&error);
  }
  ~Libzip() {
    if (archive_) zip_discard(archive_);
  }
  Libzip(const Libzip&) = delete;
  Libzip& operator=(const Libzip&) = delete;

  zip_t* archive() const { return archive_; }
  // An entry's bytes, as stored or inflated; none when libzip cannot read it.
  std::optional<QByteArray> Read(zip_uint64_t index, zip_flags_t flags) const {
    zip_file_t* file = zip_fopen_index(archive_, index, flags);
    if (!file) return std::nullopt;
    QByteArray data;
    char chunk[16 * 1024];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, chunk, sizeof chunk)) > 0 && data.size() <= kCompareUpTo)
      data.append(chunk, static_cast<qsizetype>(got));
    zip_fclose(file);
    if (got < 0) return std::nullopt;
    return data;
  }
  // A stored entry's first length bytes, without the CRC check that
  // reading it whole makes.
  std::optional<QByteArray> ReadStoredPart(zip_uint64_t index, qint64 length) const {
    zip_source_t* source = zip_source_zip(archive_, archive_, index, 0, 0, length);
    if (!source) return std::nullopt;
    QByteArray data(static_cast<qsizetype>(length), Qt::Uninitialized);
    qint64 done = 0;
    if (zip_source_open(source) == 0) {
      zip_int64_t got = 0;
      while (done < length && (got = zip_source_read(source, data.data() + done,
                                                     static_cast<zip_uint64_t>(length - done))) > 0)
        done += got;
      zip_source_close(source);
    }
    zip_source_free(source);
    if (done != length) return std::nullopt;
    return data;
  }

 private:
  zip_t* archive_ = nullptr;
};

// The name an entry's directory record stores, and its extra fields.
QByteArrayView StoredName(const PlainZipEntry& entry) {
  const auto* record = reinterpret_cast<const unsigned char*>(entry.record.data());
  return entry.record.sliced(46, record[28] | (record[29] << 8));
}
QByteArrayView ExtraFields(const PlainZipEntry& entry) {
  const auto* record = reinterpret_cast<const unsigned char*>(entry.record.data());
  return entry.record.sliced(46 + StoredName(entry).size(), record[30] | (record[31] << 8));
}

// libzip's strict reading: local headers agree with the directory.
bool Consistent(const QByteArray& zip) {
  return Libzip(zip, ZIP_RDONLY | ZIP_CHECKCONS).archive() != nullptr;
}

// The same reading of the same package, from memory and from its file.
void CheckSameEntries(const PlainZip& a, const PlainZip& b) {
  Check(a.entries().size() == b.entries().size());
  for (std::size_t i = 0; i < a.entries().size(); ++i) {
    const PlainZipEntry& x = a.entries()[i];
    const PlainZipEntry& y = b.entries()[i];
    Check(x.name == y.name && x.record == y.record && x.flags == y.flags && x.method == y.method &&
          x.crc == y.crc && x.compressedSize == y.compressedSize && x.size == y.size &&
          x.start == y.start && x.dataStart == y.dataStart && x.end == y.end);
    Check(a.StoredData(x) == b.StoredData(y));
  }
}

// Whatever the engine's own reader accepts, libzip reads alike: the same
// entries in the same order, each with the same name, method, CRC, sizes
// and stored bytes, and the same content wherever the engine reads it.
void CheckPlainReadsAsLibzip(const QByteArray& bytes, int fd) {
  const std::optional<PlainZip> plain = PlainZip::Read(bytes);
  const std::optional<PlainZip> fromFile = PlainZip::ReadFile(fd, bytes.size());
  Check(plain.has_value() == fromFile.has_value());
  if (!plain) return;
  CheckSameEntries(*plain, *fromFile);
  const Libzip libzip(bytes, 0);
  Check(libzip.archive() != nullptr);
  Check(zip_get_num_entries(libzip.archive(), 0) == qint64(plain->entries().size()));
  for (std::size_t i = 0; i < plain->entries().size(); ++i) {
    const PlainZipEntry& entry = plain->entries()[i];
    zip_stat_t stat;
    Check(zip_stat_index(libzip.archive(), i, 0, &stat) == 0);
    // Our name is the stored one; libzip's is that or what a Unicode-Path
    // field names it.
    Check(entry.name == StoredName(entry));
    if (QByteArrayView(stat.name) != entry.name)
      Check(UnicodePathName(entry.name, ExtraFields(entry)).value_or(QByteArray()) ==
            QByteArray(stat.name));
    Check(stat.comp_method == entry.method && stat.crc == entry.crc &&
          stat.comp_size == entry.compressedSize && stat.size == entry.size &&
          stat.encryption_method == ZIP_EM_NONE);
    const QByteArray stored = plain->StoredData(entry);
    if (const std::optional<QByteArray> raw = libzip.Read(i, ZIP_FL_COMPRESSED)) {
      Check(raw == stored);
    } else {
      // libzip checks a stored entry's CRC and size even when asked for it
      // as stored; short of that check its bytes are the same.
      Check(entry.method == 0 &&
            (Crc32(stored) != entry.crc || entry.size != entry.compressedSize));
      if (entry.size == entry.compressedSize && entry.size > 0)
        Check(libzip.ReadStoredPart(i, entry.size) == stored);
    }
    if (const std::optional<QByteArray> content = plain->Content(entry, kCompareUpTo))
      Check(libzip.Read(i, 0) == content);
  }
}

// Where the input goes to be opened as a file, and where a package opened
// from its file is saved; each fuzzing process has its own, in memory where
// there is such a file system.
QString FilePath(const char* what) {
  const QString folder =
      QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  return QStringLiteral("%1/odf-package-fuzzer-%2-%3.ods").arg(folder).arg(::getpid()).arg(what);
}
const QString& InputPath() {
  static const QString path = FilePath("input");
  return path;
}
const QString& OutputPath() {
  static const QString path = FilePath("output");
  return path;
}

void WriteInput(const QByteArray& bytes) {
  QFile file(InputPath());
  Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  Check(file.write(bytes) == bytes.size());
}

// A package opened one way; null when refused.
template <typename OpenFunction>
std::unique_ptr<OdfPackage> Open(OpenFunction open) {
  try {
    return open();
  } catch (const vm::Failure&) {
    return nullptr;
  }
}

// What the package shows (the plain reader shows what libzip does), and
// that it comes out with new properties that read back, saved into memory
// or into a file.
void CheckPackage(const OdfPackage& package, const QByteArray& bytes, const QString (&texts)[4],
                  bool toFile) {
  if (package.isPlain() && package.metaXml() && !FindNameClash(bytes)) {
    const Libzip libzip(bytes, 0);
    const zip_int64_t meta = zip_name_locate(libzip.archive(), "meta.xml", 0);
    Check(meta >= 0 && libzip.Read(static_cast<zip_uint64_t>(meta), 0) == package.metaXml());
  }
  MetaXml meta =
      package.metaXml() ? MetaXml::Parse(*package.metaXml()) : MetaXml::Empty(package.odfVersion());
  for (vm::engine::Property property : kProperties) meta.value(property);
  for (int i = 0; i < 4; ++i) meta.set(kProperties[i], texts[i]);
  QByteArray rewritten;
  if (toFile) {
    package.SaveFile(OutputPath(), meta.Serialize());
    QFile saved(OutputPath());
    Check(saved.open(QIODevice::ReadOnly));
    rewritten = saved.readAll();
  } else {
    rewritten = package.SaveBytes(meta.Serialize());
  }
  Check(Consistent(rewritten));

  const auto again = OdfPackage::OpenBytes(rewritten, QStringLiteral("out.ods"));
  Check(!again->isTemplate() && again->metaXml().has_value());
  const MetaXml check = MetaXml::Parse(*again->metaXml());
  Check(check.value(vm::engine::Property::Title) == texts[0]);
  Check(check.value(vm::engine::Property::Subject) == texts[1]);
  Check(check.value(vm::engine::Property::Keywords) ==
        vm::engine::JoinKeywords(vm::engine::SplitKeywords(texts[2])));
  Check(check.value(vm::engine::Property::Comments) == texts[3]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every file is read where it lies, as a large one is.
  OdfPackage::SetReadWholeUpTo(0);
  std::atexit([] {
    QFile::remove(InputPath());
    QFile::remove(OutputPath());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  WriteInput(bytes);
  const int fd = ::open(QFile::encodeName(InputPath()).constData(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0);
  CheckPlainReadsAsLibzip(bytes, fd);
  ::close(fd);

  // A text from the input's last bytes, so that odd texts get tried too.
  QString fromInput = QString::fromUtf8(bytes.right(48));
  if (FindUnstorableCharacter(fromInput) >= 0) fromInput = QStringLiteral("plain");
  const QString texts[] = {fromInput, QStringLiteral(" a ,b,,\tc\r\n"), QString(),
                           QStringLiteral("<&>\"'\r\n\ttab ]]>")};
  const auto inMemory =
      Open([&] { return OdfPackage::OpenBytes(bytes, QStringLiteral("fuzz.ods")); });
  const auto inFile = Open([] { return OdfPackage::OpenFile(InputPath()); });
  // Both ways read the package alike, or both refuse it.
  Check(!inMemory == !inFile);
  if (!inMemory) return 0;
  Check(inMemory->isPlain() == inFile->isPlain());
  // What libzip reads names every entry as it is stored.
  if (!inMemory->isPlain()) Check(!FindNameClash(bytes));
  Check(inMemory->metaXml() == inFile->metaXml());
  Check(inMemory->isTemplate() == inFile->isTemplate());
  Check(inMemory->odfVersion() == inFile->odfVersion());
  for (const bool fromFile : {false, true}) {
    try {
      CheckPackage(fromFile ? *inFile : *inMemory, bytes, texts, fromFile);
    } catch (const vm::Failure&) {
    }
  }
  return 0;
}
