// Which packages the engine reads itself and which it leaves to libzip: it
// reads a package itself only where libzip would read the same, and
// whichever reads it, what it shows and writes is what libzip reads. In
// memory and from a file read where it lies alike.
#include "engines/builtin/zip/PlainZip.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "engines/builtin/OdfPackage.h"
#include "engines/builtin/Packages.h"
#include "engines/builtin/zip/ZipSources.h"
#include "shell/Failure.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"

namespace vm::engines::builtin {
namespace {

using test::Inflated;
using test::MetaXmlWith;

// Files of every size are read where they lie, as large ones are.
using ReadWholeUpToScope = test::OverrideScope<&OdfPackage::SetReadWholeUpTo>;

void Put16(QByteArray& bytes, quint32 value) {
  bytes.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}
void Put32(QByteArray& bytes, quint32 value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// An entry of a ZIP written here byte by byte, for layouts that libzip does
// not write: its data goes in as given, under the stated method.
struct Part {
  QByteArray name;
  QByteArray data;
  quint16 flags = 0;
  quint16 method = 0;
  QByteArray extra = {};    // in the local header and the directory record alike
  QByteArray comment = {};  // the entry's own
};

// What a local header and a directory record share: version needed, flags,
// method, time, date, CRC, sizes, name and extra field lengths.
QByteArray Shared(const Part& part) {
  QByteArray bytes;
  Put16(bytes, 20);
  Put16(bytes, part.flags);
  Put16(bytes, part.method);
  Put16(bytes, 0);
  Put16(bytes, (1 << 5) | 1);
  Put32(bytes, Crc32(part.data));
  Put32(bytes, quint32(part.data.size()));
  Put32(bytes, quint32(part.data.size()));
  Put16(bytes, quint32(part.name.size()));
  Put16(bytes, quint32(part.extra.size()));
  return bytes;
}

QByteArray Local(const Part& part) {
  return QByteArray("PK\x03\x04", 4) + Shared(part) + part.name + part.extra + part.data;
}

QByteArray Record(const Part& part, qint64 offset) {
  QByteArray record("PK\x01\x02", 4);
  Put16(record, (3 << 8) | 20);
  record += Shared(part);
  Put16(record, quint32(part.comment.size()));
  Put16(record, 0);  // disk
  Put16(record, 0);  // internal attributes
  Put32(record, quint32(0100644) << 16);
  Put32(record, quint32(offset));
  return record + part.name + part.extra + part.comment;
}

QByteArray EndRecord(int count, qint64 directorySize, qint64 directoryStart, qint64 commentSize) {
  QByteArray end("PK\x05\x06", 4);
  Put32(end, 0);  // disks
  Put16(end, quint32(count));
  Put16(end, quint32(count));
  Put32(end, quint32(directorySize));
  Put32(end, quint32(directoryStart));
  Put16(end, quint32(commentSize));
  return end;
}

// Where each part's local header starts.
std::vector<qint64> Offsets(const std::vector<Part>& parts) {
  std::vector<qint64> offsets;
  qint64 at = 0;
  for (const Part& part : parts) {
    offsets.push_back(at);
    at += Local(part).size();
  }
  return offsets;
}

// The entries one after another, their directory, the end record and the
// archive comment.
QByteArray Zip(const std::vector<Part>& parts, const QByteArray& comment = {}) {
  QByteArray entries;
  QByteArray directory;
  const std::vector<qint64> offsets = Offsets(parts);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    entries += Local(parts[i]);
    directory += Record(parts[i], offsets[i]);
  }
  return entries + directory +
         EndRecord(int(parts.size()), directory.size(), entries.size(), comment.size()) + comment;
}

std::vector<Part> Spreadsheet(const QByteArray& title) {
  return {{"mimetype", test::kOds},
          {"content.xml", "<office:document-content/>"},
          {"meta.xml", MetaXmlWith("<dc:title>" + title + "</dc:title>")},
          {"META-INF/manifest.xml", test::ManifestXml(test::kOds, {"content.xml", "meta.xml"})}};
}

std::vector<Part> With(std::vector<Part> parts, const std::vector<Part>& more) {
  parts.insert(parts.begin() + 2, more.begin(), more.end());
  return parts;
}

// A spreadsheet whose archive comment holds a directory and end record of
// its own, listing the same mimetype and content.xml and a meta.xml titled
// HIDDEN, whose local header lies inside the thumbnail's data. libzip takes
// the package's own directory (meta.xml titled REAL), which covers more of
// the file; a reader that takes the last end record finds the other one.
QByteArray WithASecondDirectoryInTheComment() {
  const Part hidden{"meta.xml", MetaXmlWith("<dc:title>HIDDEN</dc:title>")};
  const std::vector<Part> parts =
      With(Spreadsheet("REAL"), {{"Thumbnails/thumbnail.png", Local(hidden)}});
  const std::vector<qint64> offsets = Offsets(parts);
  const QByteArray directory = Record(parts[0], offsets[0]) + Record(parts[1], offsets[1]) +
                               Record(hidden, offsets[2] + 30 + parts[2].name.size());
  // The comment starts where the package without it ends.
  const qint64 commentStart = Zip(parts).size();
  return Zip(parts, directory + EndRecord(3, directory.size(), commentStart, 0));
}

// An extra field that names the entry anew in UTF-8, for the raw name.
QByteArray UnicodePathField(const QByteArray& raw, const QByteArray& name) {
  QByteArray field;
  Put16(field, 0x7075);
  Put16(field, quint32(5 + name.size()));
  field.append(char(1));
  Put32(field, Crc32(raw));
  return field + name;
}

// The package opened from memory, or from its file read where it lies.
enum class Way { Memory, File };
const Way kWays[] = {Way::Memory, Way::File};
const char* Name(Way way) { return way == Way::Memory ? "in memory" : "from its file"; }

// name: the file to write it to first, which must not be one that a package
// still open was read from (a save checks that its source is unchanged).
std::unique_ptr<OdfPackage> Open(const QByteArray& bytes, Way way, const QTemporaryDir& dir,
                                 const QString& name = QStringLiteral("x.ods")) {
  if (way == Way::Memory) return OdfPackage::OpenBytes(bytes, name);
  const QString path = dir.filePath(name);
  test::WriteFile(path, bytes);
  ReadWholeUpToScope everyFileWhereItLies(0);
  return OdfPackage::OpenFile(path);
}

QByteArray Save(const OdfPackage& package, Way way, const std::optional<QByteArray>& meta,
                const QTemporaryDir& dir) {
  if (way == Way::Memory) return package.SaveBytes(meta);
  const QString target = dir.filePath("saved.ods");
  package.SaveFile(target, meta);
  return test::ReadAll(target);
}

std::vector<QByteArray> LibzipNames(const QByteArray& zip) {
  std::vector<QByteArray> names;
  for (const test::RawEntry& entry : test::RawEntries(zip)) names.push_back(entry.name);
  return names;
}

TEST(PlainZipRead, ASecondDirectoryInTheCommentIsReadAsLibzipReadsIt) {
  const QByteArray source = WithASecondDirectoryInTheComment();
  // The package is one where the two ways of finding the directory differ.
  ASSERT_TRUE(Inflated(source, "meta.xml")->contains("<dc:title>REAL</dc:title>"));
  const std::vector<QByteArray> entries = LibzipNames(source);
  ASSERT_EQ(entries.size(), 5u);
  const QByteArray newMeta = MetaXmlWith("<dc:title>New</dc:title>");
  QTemporaryDir dir;
  for (const Way way : kWays) {
    SCOPED_TRACE(Name(way));
    const auto package = Open(source, way, dir);
    EXPECT_FALSE(package->isPlain());
    EXPECT_EQ(package->metaXml(), Inflated(source, "meta.xml"));

    // Saved unchanged or with new properties, the package keeps the entries
    // libzip reads, and reads back as libzip reads it.
    for (const std::optional<QByteArray>& meta :
         {std::optional<QByteArray>(), std::optional<QByteArray>(newMeta)}) {
      SCOPED_TRACE(meta ? "new properties" : "unchanged");
      const QByteArray saved = Save(*package, way, meta, dir);
      EXPECT_TRUE(test::IsConsistentZip(saved));
      EXPECT_EQ(LibzipNames(saved), entries);
      EXPECT_EQ(Inflated(saved, "meta.xml"), meta ? meta : Inflated(source, "meta.xml"));
      EXPECT_EQ(Inflated(saved, "Thumbnails/thumbnail.png"),
                Inflated(source, "Thumbnails/thumbnail.png"));
      EXPECT_EQ(Open(saved, way, dir, QStringLiteral("reread.ods"))->metaXml(),
                Inflated(saved, "meta.xml"));
    }
  }
}

struct PlainCase {
  const char* label;
  QByteArray bytes;
};

// Packages laid out the usual way, as offices and libzip write them, stay
// the engine's own to read.
TEST(PlainZipRead, UsualPackagesAreReadWithoutLibzip) {
  const PlainCase cases[] = {
      {"written by LibreOffice", test::ReadAll(test::FixturePath("sales.ods"))},
      {"a template written by LibreOffice", test::ReadAll(test::FixturePath("sales.ots"))},
      {"written by libzip", test::SmallPackage(MetaXmlWith("<dc:title>T</dc:title>"))},
      {"written here", Zip(Spreadsheet("T"))},
      {"with an archive comment", Zip(Spreadsheet("T"), "PKG 7, made by us")},
      {"with UTF-8 names", Zip(With(Spreadsheet("T"), {{"Pictures/Grüße.png", "png", 1 << 11},
                                                       {"Pictures/née.png", "png"}}))},
  };
  QTemporaryDir dir;
  for (const PlainCase& c : cases) {
    for (const Way way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + Name(way));
      const auto package = Open(c.bytes, way, dir);
      EXPECT_TRUE(package->isPlain());
      EXPECT_EQ(package->metaXml(), Inflated(c.bytes, "meta.xml"));
    }
  }
}

struct LeftToLibzipCase {
  const char* label;
  QByteArray bytes;
  const char* refusal;  // what the refusal says; null when the package opens
};

// Anything that libzip might read otherwise than the engine goes to libzip:
// the package then shows what libzip reads, or is refused as libzip
// refuses it.
TEST(PlainZipRead, WhatLibzipMightReadOtherwiseIsLeftToIt) {
  const QByteArray emptyEnd = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
  std::vector<Part> lastCommented = Spreadsheet("T");
  lastCommented.back().comment = "note" + QByteArray("PK\x06\x07", 4) + QByteArray(16, '\0');
  QByteArray longerComment = Zip(Spreadsheet("T"), "made by us");
  longerComment[longerComment.size() - 12] = 20;  // the comment's length, now past the end

  const LeftToLibzipCase cases[] = {
      {"a second directory in the archive comment", WithASecondDirectoryInTheComment(), nullptr},
      {"an end record in the archive comment",
       Zip(Spreadsheet("T"), "see " + emptyEnd + " and more"), nullptr},
      {"a local header's signature in the archive comment",
       Zip(Spreadsheet("T"), QByteArray("x PK\x03\x04 y", 8)), nullptr},
      {"a directory record's signature in the archive comment",
       Zip(Spreadsheet("T"), QByteArray("x PK\x01\x02 y", 8)), nullptr},
      {"an end record inside an entry near the end",
       Zip(With(Spreadsheet("T"), {{"Thumbnails/thumbnail.png", emptyEnd}})), nullptr},
      {"bytes after the archive comment", Zip(Spreadsheet("T"), "made by us") + "more", nullptr},
      {"an archive comment said to run past the end", longerComment, "is a damaged package"},
      {"a ZIP64 locator's signature right before the end record", Zip(lastCommented),
       "is a damaged package"},
      {"a name with a control character",
       Zip(With(Spreadsheet("T"), {{"Pictures/a\x01.png", "png"}})), nullptr},
      {"a name in code page 437 beside the same name in UTF-8",
       Zip(With(Spreadsheet("T"), {{"Pictures/caf\x82.png", "png"}, {"Pictures/café.png", "png"}})),
       "two entries named Pictures/café.png"},
      {"a name said to be UTF-8 that is not",
       Zip(With(Spreadsheet("T"), {{"Pictures/caf\xe9.png", "png", 1 << 11}})),
       "is a damaged package"},
      {"an entry comment said to be UTF-8 that is not",
       Zip(With(Spreadsheet("T"), {{"Pictures/a.png", "png", 1 << 11, 0, {}, "\xff"}})),
       "is a damaged package"},
      {"a NUL in a name, which libzip reads as a space, beside that name",
       Zip(With(Spreadsheet("T"),
                {{QByteArray("Pictures/a\0b", 12), "png"}, {"Pictures/a b", "png"}})),
       "two entries named Pictures/a b"},
      {"an entry compressed with bzip2",
       Zip(With(Spreadsheet("T"), {{"Pictures/a.bmp", "BZh", 0, 12}})), nullptr},
      {"an entry whose method stands for encryption",
       Zip(With(Spreadsheet("T"), {{"Pictures/a.png", "png", 0, 99}})), "is a damaged package"},
  };
  QTemporaryDir dir;
  for (const LeftToLibzipCase& c : cases) {
    for (const Way way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + Name(way));
      if (c.refusal) {
        const QString failure = test::FailureOf([&] { Open(c.bytes, way, dir); });
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.refusal))) << failure.toStdString();
        continue;
      }
      const auto package = Open(c.bytes, way, dir);
      EXPECT_FALSE(package->isPlain());
      EXPECT_EQ(package->metaXml(), Inflated(c.bytes, "meta.xml"));
    }
  }
}

// content.xml and meta.xml, each named as the other by a Unicode-Path field:
// the office reads them by their stored names, libzip by the fields'.
std::vector<Part> SwappedByUnicodePath() {
  std::vector<Part> parts = Spreadsheet("STORED");
  parts[1].extra = UnicodePathField("content.xml", "meta.xml");
  parts[2].extra = UnicodePathField("meta.xml", "content.xml");
  return parts;
}

struct StoredNameCase {
  const char* label;
  std::vector<Part> parts;
  const char* refusal;  // what the refusal says; null when it opens by stored names
};

// Stored names are the names: a package is read and changed by them and a
// Unicode-Path field is copied with its entry, or, where libzip would have
// to read it, the package is refused in words that name the clash.
TEST(PlainZipRead, StoredNamesAreTheNames) {
  std::vector<Part> sameName = Spreadsheet("STORED");
  sameName[2].extra = UnicodePathField("meta.xml", "meta.xml");
  std::vector<Part> otherCrc = Spreadsheet("STORED");
  otherCrc[2].extra = UnicodePathField("other.xml", "content.xml");
  const StoredNameCase cases[] = {
      {"two entries swapped by Unicode-Path fields", SwappedByUnicodePath(), nullptr},
      {"a Unicode-Path field that repeats the stored name", sameName, nullptr},
      {"a Unicode-Path field for another name, which libzip ignores", otherCrc, nullptr},
      {"swapped names in a package libzip must read",
       With(SwappedByUnicodePath(), {{"Pictures/a.bmp", "BZh", 0, 12}}),
       "is an ambiguous package: its entry \"content.xml\" is named \"meta.xml\" by a "
       "Unicode-Path extra field"},
  };
  const QByteArray newMeta = MetaXmlWith("<dc:title>New</dc:title>");
  QTemporaryDir dir;
  for (const StoredNameCase& c : cases) {
    const QByteArray bytes = Zip(c.parts);
    for (const Way way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + Name(way));
      if (c.refusal) {
        const QString failure = test::FailureOf([&] { Open(bytes, way, dir); });
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.refusal))) << failure.toStdString();
        continue;
      }
      const auto package = Open(bytes, way, dir);
      EXPECT_TRUE(package->isPlain());
      EXPECT_EQ(package->metaXml(), c.parts[2].data);
      // Saved with new properties: meta.xml by its stored name holds them,
      // and content.xml goes out as it came, its field and all.
      const QByteArray saved = Save(*package, way, newMeta, dir);
      EXPECT_TRUE(saved.contains(Local(c.parts[1])));
      // meta.xml keeps its field too: a reader that goes by the fields
      // finds no two entries of one name (libzip's strict reading).
      EXPECT_TRUE(test::IsConsistentZip(saved));
      const std::optional<PlainZip> reread = PlainZip::Read(saved);
      ASSERT_TRUE(reread.has_value());
      EXPECT_EQ(reread->entries()[2].name, "meta.xml");
      EXPECT_EQ(reread->Content(reread->entries()[2], 1 << 20), newMeta);
      EXPECT_EQ(Open(saved, way, dir, QStringLiteral("reread.ods"))->metaXml(), newMeta);
    }
  }
  // A local header whose field names the entry otherwise than its
  // directory record's: a strict reader would find them inconsistent, so
  // the package is libzip's, and refused for its clash.
  QByteArray inconsistent = Zip(SwappedByUnicodePath());
  const QByteArray field = UnicodePathField("content.xml", "meta.xml");
  inconsistent.replace(inconsistent.indexOf(field), field.size(),
                       UnicodePathField("content.xml", "meta.xmX"));
  for (const Way way : kWays) {
    const QString failure = test::FailureOf([&] { Open(inconsistent, way, dir); });
    EXPECT_TRUE(failure.contains("is an ambiguous package")) << failure.toStdString();
  }
}

}  // namespace
}  // namespace vm::engines::builtin
