#pragma once
// Small packages made by the tests, and ways to look inside packages.
#include <QByteArray>
#include <QString>
#include <optional>
#include <ostream>
#include <vector>

// Failures show bytes as text.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }

namespace vm::test {

inline constexpr char kOds[] = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr char kOts[] = "application/vnd.oasis.opendocument.spreadsheet-template";

struct ZipEntry {
  QByteArray name;
  QByteArray data;
  bool stored = false;
};
QByteArray MakeZip(const std::vector<ZipEntry>& entries, const QByteArray& comment = {});

// A manifest listing "/" with mediaType and each path as text/xml.
QByteArray ManifestXml(const QByteArray& mediaType, const std::vector<QByteArray>& paths);
// A meta.xml with the given office:meta content.
QByteArray MetaXmlWith(const QByteArray& officeMetaContent);
// mimetype (first, stored), manifest, content.xml, styles.xml and, when given,
// meta.xml.
QByteArray SmallPackage(const std::optional<QByteArray>& meta, const QByteArray& mediaType = kOds);

struct RawEntry {
  QByteArray name;
  int method = 0;
  quint32 crc = 0;
  QByteArray compressed;  // as stored in the package
  bool operator==(const RawEntry&) const = default;
};
std::vector<RawEntry> RawEntries(const QByteArray& zip);
// libzip's strict reading accepts the package (local headers agree with the
// directory) and every entry reads back whole with its CRC.
bool IsConsistentZip(const QByteArray& zip);
// An entry's inflated bytes, none when the package lacks it.
std::optional<QByteArray> Inflated(const QByteArray& zip, const QByteArray& name);

QByteArray ReadAll(const QString& path);
QString FixturePath(const QString& name);
QByteArray Sha256(const QString& path);
// Files of a corpus folder (names sorted), empty without a corpus.
QStringList CorpusFiles(const QString& folder);

}  // namespace vm::test
