/*
 * Checks a package file before any heavier reader opens it. CheckPackageIsSafe opens the path
 * without blocking and refuses anything but a regular file, or a file over kMaxPackageBytes. It
 * then hands the descriptor to libzip, and CheckEntries walks every entry's declared sizes.
 * meta.xml and META-INF/manifest.xml are also inflated, up to a cap, and walked by CheckXmlShape
 * for element count and nesting depth. Every refusal throws vm::Failure through Refuse, so all
 * messages share one sentence shape.
 */
#include "engines/builtin/PackageSafety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <pugixml.hpp>

#include "engines/builtin/zip/Limits.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Builds "The file "name" why."; why is a predicate such as "is a folder".
[[noreturn]] void Refuse(const QString& name, const QString& why) {
  throw Failure(QStringLiteral("The file \"%1\" %2.").arg(name, why));
}

// Reports the cap that was passed, not the entry's own size, in whole MiB rounded down by integer
// division.
QString Bomb(qint64 inflated) {
  return QStringLiteral(
             "inflates to more than %1 MiB, which no document needs: the package looks "
             "like a ZIP bomb")
      .arg(inflated / kMiB);
}

bool IsPropertiesOrManifest(const char* entry) {
  return qstrcmp(entry, "meta.xml") == 0 || qstrcmp(entry, "META-INF/manifest.xml") == 0;
}

QString XmlEntryName(const char* entry) {
  return qstrcmp(entry, "meta.xml") == 0 ? QStringLiteral("its properties (meta.xml)")
                                         : QStringLiteral("its manifest");
}

// The entry's bytes, up to limit; none when it cannot be read (whoever
// reads the package then says why).
std::optional<QByteArray> ReadUpTo(zip_t* archive, zip_uint64_t index, qint64 limit) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return std::nullopt;
  QByteArray bytes;
  char chunk[64 * 1024];
  for (zip_int64_t got; (got = zip_fread(file, chunk, sizeof chunk)) > 0;) {
    // Stops before the chunk that would pass limit, so the result never exceeds limit; a cut-off
    // document then fails to parse and is left to the reader.
    if (bytes.size() + got > limit) break;
    bytes.append(chunk, static_cast<qsizetype>(got));
  }
  zip_fclose(file);
  return bytes;
}

// How deep the elements nest and how many there are, walked without
// recursion; stops counting once either is past its bound.
void CheckXmlShape(const QByteArray& bytes, const QString& name, const QString& entry) {
  pugi::xml_document document;
  // A document pugixml cannot parse is not judged here; whoever reads the entry reports it.
  if (!document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return;
  qint64 elements = 0;
  int depth = 0;
  pugi::xml_node node = document.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      if (++elements > kMaxXmlElements)
        Refuse(name, QStringLiteral("is a damaged package: there are more than %2 elements in "
                                    "%1, which no document needs")
                         .arg(entry)
                         .arg(kMaxXmlElements));
    }
    // Each step down to a first child, element or text, raises depth by one, and depth is checked
    // right away.
    if (node.first_child()) {
      node = node.first_child();
      if (++depth > kMaxXmlDepth)
        Refuse(name, QStringLiteral("is a damaged package: the elements in %1 nest more than "
                                    "%2 levels deep, which no document does")
                         .arg(entry)
                         .arg(kMaxXmlDepth));
      continue;
    }
    // With no child, the walk climbs until some ancestor has a next sibling, lowering depth once
    // per level; climbing past the document node leaves node null and ends the walk.
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node) node = node.next_sibling();
  }
}

// The sizes the package declares; the reader of the package holds it to them.
void CheckEntries(zip_t* archive, const QString& name) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  qint64 total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    // Entries libzip cannot stat, or whose sizes it does not know, are skipped here.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
    if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE)) continue;
    // Clamped to 2^62 so the conversion to qint64 stays positive and the running total cannot
    // overflow before its check.
    const auto inflated = static_cast<qint64>(std::min<zip_uint64_t>(stat.size, 1ULL << 62));
    // Floored at 1 so a zero packed size cannot divide by zero in the ratio test.
    const auto compressed = std::max<qint64>(
        1, static_cast<qint64>(std::min<zip_uint64_t>(stat.comp_size, 1ULL << 62)));
    if ((stat.valid & ZIP_STAT_NAME) && IsPropertiesOrManifest(stat.name)) {
      // The declared size is tested first, so a properties entry that claims too much is refused
      // without being inflated.
      if (inflated > kMaxInflatedXml) Refuse(name, Bomb(kMaxInflatedXml));
      if (const auto bytes = ReadUpTo(archive, static_cast<zip_uint64_t>(i), kMaxInflatedXml))
        CheckXmlShape(*bytes, name, XmlEntryName(stat.name));
    }
    // Entries up to kRatioFreeBytes skip the ratio test, however well they compress. Example: 64
    // MiB inflated from 64 KiB gives a ratio of 1024, refused when 64 MiB is past kRatioFreeBytes
    // and 1024 is past kMaxInflationRatio.
    if (inflated > kRatioFreeBytes && inflated / compressed > kMaxInflationRatio)
      Refuse(name, QStringLiteral("inflates to %1 MiB, over %2 times its packed size, which no "
                                  "document does: the package looks like a ZIP bomb")
                       .arg(inflated / kMiB)
                       .arg(kMaxInflationRatio));
    total += inflated;
    // Checked after each entry, so the refusal comes at the first entry that carries the sum over
    // the cap.
    if (total > kMaxInflatedTotal) Refuse(name, Bomb(kMaxInflatedTotal));
  }
}

}  // namespace

void CheckPackageIsSafe(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // Not blocking: a named pipe must not hang the check.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Refuse(name, QStringLiteral("cannot be opened: %1").arg(qt_error_string(errno)));
  struct stat info {};
  // A failed fstat counts as not regular.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular) {
    ::close(fd);
    Refuse(name, S_ISDIR(info.st_mode)
                     ? QStringLiteral("is a folder")
                     : QStringLiteral("is not a regular file (a named pipe or a device)"));
  }
  if (info.st_size > kMaxPackageBytes) {
    ::close(fd);
    Refuse(name, QStringLiteral("is larger than %1 MiB, which no spreadsheet needs")
                     .arg(kMaxPackageBytes / kMiB));
  }
  int error = 0;
  zip_t* archive = zip_fdopen(fd, 0, &error);  // read-only; takes fd when it succeeds
  // libzip could not open it as a ZIP, so fd is still this function's to close, and the file
  // passes; whoever reads it says what it is.
  if (!archive) {
    ::close(fd);
    return;
  }
  try {
    CheckEntries(archive, name);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  zip_discard(archive);
}

}  // namespace vm::engines::builtin
