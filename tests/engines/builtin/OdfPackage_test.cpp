/*
 * Checks OdfPackage, which opens an OpenDocument ZIP package from a file or from bytes, reports
 * its meta.xml, ODF version and whether it is a template, and saves a copy with a new meta.xml or
 * with none. The helpers rewrite ZIP structures by hand: they damage a CRC or packed bytes, move
 * offsets past the end, put bytes before the first entry, reverse the central directory, or make a
 * local header disagree with it. Opening must refuse bad input with a Failure that names the file.
 * Saving must put a stored mimetype first, copy untouched entries raw, drop a document signature,
 * turn a template into a spreadsheet, and replace files whole with the right permissions even on a
 * full disk or a kill.
 */
#include "engines/builtin/OdfPackage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>

#include "engines/builtin/Packages.h"
#include "shell/Failure.h"
#include "support/Poll.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"

namespace vm::engines::builtin {
namespace {

using test::Inflated;
using test::MakeZip;
using test::ManifestXml;
using test::RawEntries;
using test::RawEntry;
using test::SmallPackage;
using test::ZipEntry;

// Returns the Failure description from opening bytes as x.ods, or "(opened)" when nothing is
// thrown, so either outcome can be compared as text.
QString OpenFailure(const QByteArray& bytes) {
  try {
    OdfPackage::OpenBytes(bytes, "x.ods");
  } catch (const Failure& failure) {
    return failure.description();
  }
  return QStringLiteral("(opened)");
}

// Entry names in archive order, to compare order without contents.
std::vector<QByteArray> Names(const std::vector<RawEntry>& entries) {
  std::vector<QByteArray> names;
  for (const RawEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// Takes the list by value, so the caller's list is untouched; every entry with that name is
// removed.
std::vector<RawEntry> Without(std::vector<RawEntry> entries, const QByteArray& name) {
  std::erase_if(entries, [&](const RawEntry& entry) { return entry.name == name; });
  return entries;
}

// The package with one entry's stored CRC, or one byte of its packed data,
// changed: in the local header and the central directory alike.
enum class Damage { Crc, Data };
QByteArray Damaged(QByteArray zip, const QByteArray& name, Damage damage) {
  // Reads a little-endian 16-bit field, the way ZIP stores its header fields.
  auto u16 = [&](qsizetype at) { return int(uchar(zip[at])) | int(uchar(zip[at + 1])) << 8; };
  // Every "PK" is visited, but only one that starts a local header or a central directory record
  // whose name field equals name is changed; the loop goes on, so both copies of the entry are
  // hit.
  for (qsizetype at = 0; (at = zip.indexOf("PK", at)) >= 0; at += 2) {
    const bool local = zip.mid(at, 4) == QByteArray("PK\x03\x04", 4);
    const bool central = zip.mid(at, 4) == QByteArray("PK\x01\x02", 4);
    // The name follows a 30-byte local header or a 46-byte directory record, and its length is at
    // byte 26 or 28 of each.
    const qsizetype nameAt = at + (local ? 30 : 46);
    if (!(local || central) || zip.mid(nameAt, u16(at + (local ? 26 : 28))) != name) continue;
    // XOR with 0x5a alters the first CRC byte, at 14 in a local header and 16 in a directory
    // record; both copies still match each other but no longer match the data.
    if (damage == Damage::Crc)
      zip[at + (local ? 14 : 16)] = char(zip[at + (local ? 14 : 16)] ^ 0x5a);
    if (damage == Damage::Data && local) {
      // Packed data starts after the header, the name and the extra field whose length is at byte
      // 28; its third byte is altered, in the local copy only, since a directory record holds no
      // data.
      const qsizetype data = nameAt + u16(at + 26) + u16(at + 28);
      zip[data + 2] = char(zip[data + 2] ^ 0x5a);
    }
  }
  return zip;
}

TEST(OdfPackageOpen, ADamagedMetaXmlOrManifestIsRefused) {
  const QByteArray package = SmallPackage(test::MetaXmlWith("<dc:title>Quarterly</dc:title>"));
  // The undamaged package must open, so each refusal below comes from the damage alone.
  ASSERT_EQ(OpenFailure(package), "(opened)");
  for (const char* name : {"meta.xml", "META-INF/manifest.xml"}) {
    for (const Damage damage : {Damage::Crc, Damage::Data}) {
      SCOPED_TRACE(std::string(name) + (damage == Damage::Crc ? " crc" : " data"));
      const QByteArray damaged = Damaged(package, name, damage);
      // Guards against a name not found, which would leave the package unchanged and make the
      // check meaningless.
      ASSERT_NE(damaged, package);
      const QString description = OpenFailure(damaged);
      EXPECT_TRUE(description.contains("is damaged (")) << description.toStdString();
    }
  }
}

// A label for the trace, the input bytes, and a fragment the refusal text must contain.
struct RefusalCase {
  const char* label;
  QByteArray bytes;
  const char* says;
};

TEST(OdfPackageOpen, SaysWhatAFileIsWhenItIsNoSpreadsheet) {
  const QByteArray sales = test::ReadAll(test::FixturePath("sales.ods"));
  // One byte more than kMaxInflatedXml, so the part just exceeds the limit that the messages below
  // give as 16 MiB.
  const QByteArray bomb(kMaxInflatedXml + 1, ' ');
  // A manifest that marks meta.xml as encrypted; the refusal must then say the properties cannot
  // be read without the password.
  const QByteArray encryptedManifest =
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
      "<manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
      "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\">"
      "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>";
  // In "manifest decides" there is no mimetype entry, so the presentation type can only come from
  // the manifest. "cut in half" keeps the first half of a real package.
  const RefusalCase cases[] = {
      {"empty", QByteArray(), "is empty"},
      {"text", "Region,Units\nNorth,5\n", "is not a ZIP package (it looks like plain text)"},
      {"binary", QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8), "is not a ZIP package"},
      {"compound file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), "compound file"},
      {"flat xml", test::ReadAll(test::FixturePath("sales.fods")),
       "is a flat XML spreadsheet (.fods), which the built-in engine does not support"},
      {"xml", "<?xml version=\"1.0\"?><note/>", "is an XML file, not a ZIP package"},
      {"cut in half", sales.left(sales.size() / 2), "is a damaged package"},
      {"text document", SmallPackage(std::nullopt, "application/vnd.oasis.opendocument.text"),
       "is another kind of document: an OpenDocument text document "
       "(application/vnd.oasis.opendocument.text), not an OpenDocument spreadsheet"},
      {"manifest decides",
       MakeZip({{"content.xml", "<x/>"},
                {"META-INF/manifest.xml",
                 ManifestXml("application/vnd.oasis.opendocument.presentation", {})}}),
       "an OpenDocument presentation"},
      {"office open xml",
       MakeZip({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<w/>"}}),
       "is an Office Open XML document"},
      {"other zip", MakeZip({{"readme.txt", "hello"}}), "is a ZIP package but not an OpenDocument"},
      {"encrypted",
       MakeZip({{"mimetype", test::kOds, true},
                {"meta.xml", "\x13\x37"},
                {"META-INF/manifest.xml", encryptedManifest}}),
       "is encrypted: its properties are encrypted too and cannot be read without the password"},
      {"bad manifest",
       MakeZip({{"mimetype", test::kOds, true}, {"META-INF/manifest.xml", "<manifest:manifest"}}),
       "is a damaged package: the manifest (META-INF/manifest.xml) is not well-formed"},
      {"meta bomb", SmallPackage(test::MetaXmlWith(bomb)),
       "its properties (meta.xml) inflates to more than 16 MiB"},
      {"manifest bomb", MakeZip({{"mimetype", test::kOds, true}, {"META-INF/manifest.xml", bomb}}),
       "its manifest inflates to more than 16 MiB"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    const QString description = OpenFailure(c.bytes);
    // Every message begins by naming the file as given to OpenBytes, then says what the file is
    // instead.
    EXPECT_TRUE(description.startsWith("The file \"x.ods\" ")) << description.toStdString();
    EXPECT_TRUE(description.contains(QString::fromUtf8(c.says))) << description.toStdString();
  }
}

// The plain fixture is no template, carries meta.xml with its title and reports version 1.3; the
// .ots fixture is a template, and a package without meta.xml gives no metaXml.
TEST(OdfPackageOpen, ReadsASpreadsheetAndATemplate) {
  const auto ods = OdfPackage::OpenFile(test::FixturePath("sales.ods"));
  EXPECT_FALSE(ods->isTemplate());
  ASSERT_TRUE(ods->metaXml());
  EXPECT_TRUE(ods->metaXml()->contains("<dc:title>Quarterly sales</dc:title>"));
  EXPECT_EQ(ods->odfVersion(), "1.3");
  EXPECT_TRUE(OdfPackage::OpenFile(test::FixturePath("sales.ots"))->isTemplate());
  EXPECT_FALSE(OdfPackage::OpenBytes(SmallPackage(std::nullopt), "n.ods")->metaXml());
}

TEST(OdfPackageOpen, FoldersAndMissingFilesAreRefused) {
  QTemporaryDir dir;
  // A folder and a path that does not exist are both refused; the message tells which of the two
  // it was.
  for (const QString& path : {dir.path(), dir.filePath("absent.ods")}) {
    try {
      OdfPackage::OpenFile(path);
      ADD_FAILURE() << "opened " << path.toStdString();
    } catch (const Failure& failure) {
      EXPECT_TRUE(failure.description().contains("is a folder") ||
                  failure.description().contains("No such file"))
          << failure.description().toStdString();
    }
  }
}

TEST(OdfPackageSave, CopiesEveryOtherEntryRaw) {
  const QByteArray source = test::ReadAll(test::FixturePath("sales.ods"));
  const auto package = OdfPackage::OpenBytes(source, "sales.ods");
  const QByteArray newMeta = test::MetaXmlWith("<dc:title>New</dc:title>");
  // Only meta.xml may differ: names keep their order, every other entry compares equal as a
  // RawEntry, and mimetype stays first with method 0, which ZIP uses for stored bytes.
  const QByteArray saved = package->SaveBytes(newMeta);
  const std::vector<RawEntry> before = RawEntries(source);
  const std::vector<RawEntry> after = RawEntries(saved);
  EXPECT_EQ(Names(after), Names(before));
  EXPECT_EQ(Without(after, "meta.xml"), Without(before, "meta.xml"));
  EXPECT_EQ(Inflated(saved, "meta.xml"), newMeta);
  EXPECT_EQ(after.front().name, "mimetype");
  EXPECT_EQ(after.front().method, 0);

  // Nothing to change: the same entries throughout.
  EXPECT_EQ(RawEntries(package->SaveBytes(std::nullopt)), before);
}

TEST(OdfPackageSave, ATemplateBecomesASpreadsheetAndNothingElseChanges) {
  const QByteArray source = test::ReadAll(test::FixturePath("sales.ots"));
  // Saving an .ots with no new meta still rewrites the mimetype and the manifest's root type to
  // the spreadsheet type; every other entry is raw, and the result opens as no template.
  const QByteArray saved = OdfPackage::OpenBytes(source, "sales.ots")->SaveBytes(std::nullopt);
  EXPECT_EQ(Inflated(saved, "mimetype"), QByteArray(test::kOds));
  EXPECT_EQ(RawEntries(saved).front().method, 0);
  QByteArray manifest = *Inflated(source, "META-INF/manifest.xml");
  manifest.replace(test::kOts, test::kOds);
  EXPECT_EQ(Inflated(saved, "META-INF/manifest.xml")->toStdString(), manifest.toStdString());
  EXPECT_EQ(Names(RawEntries(saved)), Names(RawEntries(source)));
  EXPECT_EQ(Without(Without(RawEntries(saved), "mimetype"), "META-INF/manifest.xml"),
            Without(Without(RawEntries(source), "mimetype"), "META-INF/manifest.xml"));
  EXPECT_FALSE(OdfPackage::OpenBytes(saved, "out.ods")->isTemplate());
}

// A label and the entries that MakeZip builds the source from.
struct MimetypeCase {
  const char* label;
  std::vector<ZipEntry> entries;
};

TEST(OdfPackageSave, MimetypeGoesFirstAndStored) {
  const QByteArray manifest = ManifestXml(test::kOds, {"content.xml"});
  // The mimetype is given without the stored flag, comes after content.xml, is left out, or
  // carries a trailing newline; in every case the save must write it first, stored and exactly
  // kOds.
  const MimetypeCase cases[] = {
      {"deflated",
       {{"mimetype", test::kOds}, {"content.xml", "<c/>"}, {"META-INF/manifest.xml", manifest}}},
      {"late",
       {{"content.xml", "<c/>"},
        {"mimetype", test::kOds, true},
        {"META-INF/manifest.xml", manifest}}},
      {"missing", {{"META-INF/manifest.xml", manifest}, {"content.xml", "<c/>"}}},
      {"with a line end",
       {{"mimetype", QByteArray(test::kOds) + "\n", true},
        {"content.xml", "<c/>"},
        {"META-INF/manifest.xml", manifest}}},
  };
  for (const MimetypeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const QByteArray source = MakeZip(c.entries);
    const QByteArray saved = OdfPackage::OpenBytes(source, "x.ods")->SaveBytes(std::nullopt);
    const std::vector<RawEntry> after = RawEntries(saved);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().name, "mimetype");
    EXPECT_EQ(after.front().method, 0);
    // A stored entry's packed bytes are its content, so this compares the text itself, newline
    // gone.
    EXPECT_EQ(after.front().compressed, QByteArray(test::kOds));
    // The rest in their own order, raw.
    EXPECT_EQ(Without(after, "mimetype"), Without(RawEntries(source), "mimetype"));
  }
}

TEST(OdfPackageSave, ADocumentSignatureIsLeftOutAndMacroSignaturesStay) {
  std::vector<QByteArray> listed = {"content.xml", "META-INF/documentsignatures.xml"};
  // Only documentsignatures.xml is dropped, from the entries and from the manifest;
  // macrosignatures.xml, which the manifest does not list, is kept in its place.
  const QByteArray source = MakeZip({{"mimetype", test::kOds, true},
                                     {"content.xml", "<c/>"},
                                     {"META-INF/documentsignatures.xml", "<signatures/>"},
                                     {"META-INF/macrosignatures.xml", "<signatures/>"},
                                     {"META-INF/manifest.xml", ManifestXml(test::kOds, listed)}});
  const QByteArray saved = OdfPackage::OpenBytes(source, "x.ods")->SaveBytes(std::nullopt);
  EXPECT_EQ(Names(RawEntries(saved)),
            (std::vector<QByteArray>{"mimetype", "content.xml", "META-INF/macrosignatures.xml",
                                     "META-INF/manifest.xml"}));
  EXPECT_EQ(*Inflated(saved, "META-INF/manifest.xml"), ManifestXml(test::kOds, {"content.xml"}));
}

TEST(OdfPackageSave, APackageWithoutMetaXmlGetsOneListedInTheManifest) {
  const QByteArray source = SmallPackage(std::nullopt);
  const QByteArray meta = test::MetaXmlWith("<dc:title>T</dc:title>");
  // The new meta.xml is appended after all existing entries, and its file entry is added last in
  // the manifest.
  const QByteArray saved = OdfPackage::OpenBytes(source, "x.ods")->SaveBytes(meta);
  std::vector<QByteArray> names = Names(RawEntries(source));
  names.push_back("meta.xml");
  EXPECT_EQ(Names(RawEntries(saved)), names);
  EXPECT_EQ(Inflated(saved, "meta.xml"), meta);
  EXPECT_EQ(*Inflated(saved, "META-INF/manifest.xml"),
            ManifestXml(test::kOds, {"content.xml", "styles.xml", "meta.xml"}));
}

// Little-endian reads and writes of 16- and 32-bit ZIP fields.
quint16 Le16(const QByteArray& bytes, qsizetype at) {
  return static_cast<quint16>(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}
quint32 Le32(const QByteArray& bytes, qsizetype at) {
  return Le16(bytes, at) | (quint32(Le16(bytes, at + 2)) << 16);
}
void SetLe32(QByteArray& bytes, qsizetype at, quint32 value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The directory records of a package without an archive comment, and where
// they start.
std::vector<QByteArray> DirectoryRecords(const QByteArray& zip, qsizetype* start) {
  // With no archive comment, the end-of-central-directory record is the last 22 bytes, and its
  // field at byte 16 gives the directory's offset.
  const qsizetype end = zip.size() - 22;
  *start = Le32(zip, end + 16);
  std::vector<QByteArray> records;
  for (qsizetype at = *start; at < end;) {
    // Each record is 46 fixed bytes plus the name, extra field and comment, whose lengths sit at
    // bytes 28, 30 and 32.
    const qsizetype length = 46 + Le16(zip, at + 28) + Le16(zip, at + 30) + Le16(zip, at + 32);
    records.push_back(zip.mid(at, length));
    at += length;
  }
  return records;
}

// Bytes before the first entry (as a self-extracting archive has), with every
// offset moved past them.
QByteArray WithPrefix(const QByteArray& zip, const QByteArray& prefix) {
  qsizetype start = 0;
  std::vector<QByteArray> records = DirectoryRecords(zip, &start);
  // All local data moves by the prefix length, so each record's local-header offset at byte 42 and
  // the end record's directory offset grow by it; the 17-byte shell prefix used below moves an
  // entry at 0 to 17.
  QByteArray moved = prefix + zip.left(start);
  for (QByteArray& record : records) {
    SetLe32(record, 42, Le32(record, 42) + quint32(prefix.size()));
    moved += record;
  }
  QByteArray end = zip.right(22);
  SetLe32(end, 16, quint32(start + prefix.size()));
  return moved + end;
}

// The directory lists the entries last first; the entries stay where they are.
QByteArray WithDirectoryReversed(const QByteArray& zip) {
  qsizetype start = 0;
  std::vector<QByteArray> records = DirectoryRecords(zip, &start);
  // Only the records' order changes; each offset still points at the same local header.
  QByteArray reversed = zip.left(start);
  for (auto record = records.rbegin(); record != records.rend(); ++record) reversed += *record;
  return reversed + zip.right(22);
}

// The local header of an entry states another size than the directory does
// (which readers take, while others believe the local header).
QByteArray WithLocalSizeChanged(QByteArray zip, const QByteArray& name) {
  // The first local header with that name gets one added to its uncompressed size at byte 22,
  // while its directory record keeps the true value.
  for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4)) {
    if (zip.mid(at + 30, Le16(zip, at + 26)) != name) continue;
    SetLe32(zip, at + 22, Le32(zip, at + 22) + 1);
    break;
  }
  return zip;
}

// Directory records that send the entries from the third on past the end
// of the package, each further than the one before.
QByteArray WithOffsetsPastTheEnd(const QByteArray& zip) {
  qsizetype start = 0;
  std::vector<QByteArray> records = DirectoryRecords(zip, &start);
  QByteArray moved = zip.left(start);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // From the third record on, offsets become the package size plus 1000 times the index, so in a
    // 5000-byte package the third entry points at 7000 and the fourth at 8000.
    if (i >= 2) SetLe32(records[i], 42, quint32(zip.size() + 1000 * i));
    moved += records[i];
  }
  return moved + zip.right(22);
}

std::vector<RawEntry> WithoutNames(std::vector<RawEntry> entries,
                                   const std::vector<QByteArray>& names) {
  // Removes each listed name in turn.
  for (const QByteArray& name : names) entries = Without(std::move(entries), name);
  return entries;
}

struct LayoutCase {
  const char* label;
  QByteArray source;
};

// However a package is laid out and whatever a save changes in it, what is
// written is a consistent ZIP: the new meta.xml, a first stored mimetype, and
// every other entry as it was stored.
TEST(OdfPackageSave, EveryLayoutComesOutAConsistentPackage) {
  const QByteArray sales = test::ReadAll(test::FixturePath("sales.ods"));
  const QByteArray signedPackage =
      MakeZip({{"mimetype", test::kOds, true},
               {"content.xml", "<c/>"},
               {"META-INF/documentsignatures.xml", "<signatures/>"},
               {"meta.xml", test::MetaXmlWith("<dc:title>old</dc:title>"), true},
               {"META-INF/manifest.xml",
                ManifestXml(test::kOds, {"content.xml", "META-INF/documentsignatures.xml"})}});
  // Besides the fixture, the layouts include a package with no meta.xml, a stored meta.xml beside
  // a document signature, an archive comment, bytes before the first entry, a reversed directory
  // and a local header that disagrees.
  const LayoutCase cases[] = {
      {"plain", sales},
      {"without meta.xml", SmallPackage(std::nullopt)},
      {"signed, meta.xml stored", signedPackage},
      {"with an archive comment", MakeZip({{"mimetype", test::kOds, true},
                                           {"content.xml", "<c/>"},
                                           {"META-INF/manifest.xml", ManifestXml(test::kOds, {})}},
                                          "made by us")},
      {"data before the first entry", WithPrefix(sales, "#!/bin/sh\nexit 0\n")},
      {"directory in another order", WithDirectoryReversed(sales)},
      {"a local header that disagrees", WithLocalSizeChanged(sales, "content.xml")},
  };
  const QByteArray small = test::MetaXmlWith("<dc:title>New</dc:title>");
  // A 100 KiB description makes the large meta; the trace tells it from the small one by the 64
  // KiB test below.
  const QByteArray large =
      test::MetaXmlWith("<dc:description>" + QByteArray(100 * 1024, 'x') + "</dc:description>");
  // Entries a save may rewrite or drop; every other entry must match the source exactly.
  const std::vector<QByteArray> changed = {"mimetype", "meta.xml", "META-INF/manifest.xml",
                                           "META-INF/documentsignatures.xml"};
  for (const LayoutCase& c : cases) {
    // Each layout must open first, else the save checks would show nothing.
    ASSERT_EQ(OpenFailure(c.source), "(opened)") << c.label;
    for (const QByteArray& meta : {small, large}) {
      SCOPED_TRACE(std::string(c.label) + (meta.size() > 64 * 1024 ? ", large" : ", small"));
      const QByteArray saved = OdfPackage::OpenBytes(c.source, "x.ods")->SaveBytes(meta);
      EXPECT_TRUE(test::IsConsistentZip(saved));
      EXPECT_EQ(Inflated(saved, "meta.xml"), meta);
      const std::vector<RawEntry> after = RawEntries(saved);
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front().name, "mimetype");
      EXPECT_EQ(after.front().method, 0);
      EXPECT_EQ(WithoutNames(after, changed), WithoutNames(RawEntries(c.source), changed));
      // The document signature is absent in every case, including the signed layout.
      EXPECT_FALSE(Inflated(saved, "META-INF/documentsignatures.xml"));
    }
  }
  // A save that changes nothing in a package laid out as usual writes it
  // byte for byte.
  EXPECT_EQ(OdfPackage::OpenBytes(sales, "sales.ods")->SaveBytes(std::nullopt), sales);
}

// Entries said to lie beyond the package are refused as damage, not read
// from wherever their offsets point, in memory as in a large file.
TEST(OdfPackageOpen, EntriesPastTheEndOfThePackageAreRefused) {
  // Opened from bytes, the package has entries from the third on pointing past its end.
  const QByteArray damaged = WithOffsetsPastTheEnd(test::ReadAll(test::FixturePath("sales.ods")));
  EXPECT_NE(OpenFailure(damaged), "(opened)");
  // 1.5 MiB of stored padding makes the same damage go through OpenFile, for a package large
  // enough to be read from its file.
  QByteArray padding(1536 * 1024, 'x');
  const QByteArray large = WithOffsetsPastTheEnd(
      MakeZip({{"mimetype", test::kOds, true},
               {"Pictures/padding.bin", padding, true},
               {"content.xml", "<c/>"},
               {"meta.xml", test::MetaXmlWith("<dc:title>old</dc:title>")},
               {"META-INF/manifest.xml", ManifestXml(test::kOds, {"content.xml", "meta.xml"})}}));
  QTemporaryDir dir;
  const QString source = dir.filePath("large.ods");
  test::WriteFile(source, large);
  EXPECT_THROW(OdfPackage::OpenFile(source), Failure);
}

// The same for packages too large to be read whole, which a save copies
// from their file: laid out as usual, or left to libzip.
TEST(OdfPackageSave, ALargePackageInAnyLayoutComesOutConsistent) {
  // Random bytes with the fixed seed 3 keep the package large and the same on each run.
  QByteArray noise(1536 * 1024, Qt::Uninitialized);
  QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  const QByteArray large =
      MakeZip({{"mimetype", test::kOds, true},
               {"Pictures/noise.bin", noise, true},
               {"content.xml", "<c/>"},
               {"meta.xml", test::MetaXmlWith("<dc:title>old</dc:title>")},
               {"META-INF/manifest.xml", ManifestXml(test::kOds, {"content.xml", "meta.xml"})}});
  const LayoutCase cases[] = {
      {"plain", large},
      {"data before the first entry", WithPrefix(large, "#!/bin/sh\nexit 0\n")},
      {"directory in another order", WithDirectoryReversed(large)},
      {"a local header that disagrees", WithLocalSizeChanged(large, "content.xml")},
  };
  const QByteArray meta = test::MetaXmlWith("<dc:title>New</dc:title>");
  // Only mimetype and meta.xml may change: there is no signature, and the manifest already lists
  // meta.xml.
  const std::vector<QByteArray> changed = {"mimetype", "meta.xml"};
  QTemporaryDir dir;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.label);
    const QString source = dir.filePath("source.ods");
    const QString target = dir.filePath("target.ods");
    test::WriteFile(source, c.source);
    // The source is written to a file and saved with SaveFile, once per layout.
    OdfPackage::OpenFile(source)->SaveFile(target, meta);
    const QByteArray saved = test::ReadAll(target);
    EXPECT_TRUE(test::IsConsistentZip(saved));
    EXPECT_EQ(Inflated(saved, "meta.xml"), meta);
    EXPECT_EQ(RawEntries(saved).front().name, "mimetype");
    EXPECT_EQ(WithoutNames(RawEntries(saved), changed), WithoutNames(RawEntries(c.source), changed));
  }
}

TEST(OdfPackageSave, KeepsTheArchiveComment) {
  // The archive comment that ends the input must also end the output.
  const QByteArray source = MakeZip({{"mimetype", test::kOds, true}}, "made by us");
  const QByteArray saved = OdfPackage::OpenBytes(source, "x.ods")->SaveBytes(std::nullopt);
  EXPECT_TRUE(saved.endsWith("made by us"));
}

class OdfPackageSaveFile : public ::testing::Test {
 protected:
  // Each copy gets owner read and write, so tests can later set its mode themselves.
  QString Copy(const QString& fixture, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::copy(test::FixturePath(fixture), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  QStringList Listing() const {
    // Lists every file in the temporary folder, hidden ones too, so a leftover temporary file
    // shows up.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  QTemporaryDir dir;
};

TEST_F(OdfPackageSaveFile, WritesANewFileWithTheUsualPermissions) {
  const QString target = dir.filePath("out.ods");
  {
    // With umask 022 a newly made file must come out as 0644.
    test::UmaskScope usual(022);
    OdfPackage::OpenFile(test::FixturePath("sales.ods"))
        ->SaveFile(target, test::MetaXmlWith("<dc:title>x</dc:title>"));
  }
  EXPECT_EQ(Listing(), QStringList{"out.ods"});
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
  // Only permission bits are compared, not the file type.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(Inflated(test::ReadAll(target), "meta.xml"),
            test::MetaXmlWith("<dc:title>x</dc:title>"));
}

TEST_F(OdfPackageSaveFile, ReplacesItsOwnSourceKeepingItsPermissions) {
  // A name with blanks, # and %, which the listing must show unchanged after the save.
  const QString path = Copy("sales.ods", "Budget #1 100%.ods");
  ::chmod(QFile::encodeName(path).constData(), 0640);
  const QByteArray before = test::ReadAll(path);
  const auto package = OdfPackage::OpenFile(path);
  package->SaveFile(path, test::MetaXmlWith("<dc:title>mine</dc:title>"));
  // Saving again reads the source as it was opened.
  package->SaveFile(path, test::MetaXmlWith("<dc:title>again</dc:title>"));
  const QByteArray after = test::ReadAll(path);
  EXPECT_EQ(Without(RawEntries(after), "meta.xml"), Without(RawEntries(before), "meta.xml"));
  EXPECT_EQ(Inflated(after, "meta.xml"), test::MetaXmlWith("<dc:title>again</dc:title>"));
  EXPECT_EQ(Listing(), QStringList{"Budget #1 100%.ods"});
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  // Replacing the file keeps the 0640 mode set before it was opened.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Larger than what is read into memory whole: the package is read from its
// open file, and a second save reads the same file again, though the first
// one replaced its name (and left out the signature, which moved what
// follows).
TEST_F(OdfPackageSaveFile, ALargePackageReplacesItsOwnSourceTwice) {
  // 3 MiB of random bytes with the seed 7.
  QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  const QByteArray before =
      MakeZip({{"mimetype", test::kOds, true},
               {"content.xml", "<c/>"},
               {"META-INF/documentsignatures.xml", "<signatures/>"},
               {"Pictures/noise.bin", noise, true},
               {"meta.xml", test::MetaXmlWith("<dc:title>old</dc:title>")},
               {"META-INF/manifest.xml", ManifestXml(test::kOds, {"content.xml", "meta.xml"})}});
  const QString path = dir.filePath("large.ods");
  test::WriteFile(path, before);
  const auto package = OdfPackage::OpenFile(path);
  package->SaveFile(path, test::MetaXmlWith("<dc:title>first</dc:title>"));
  const QString other = dir.filePath("other.ods");
  package->SaveFile(other, test::MetaXmlWith("<dc:title>second</dc:title>"));
  for (const QString& saved : {path, other}) {
    const QByteArray after = test::ReadAll(saved);
    // Both outputs must equal the original entries without meta.xml and the signature, also the
    // second, which was written after the first save had replaced the file at path.
    EXPECT_EQ(Without(RawEntries(after), "meta.xml"),
              Without(Without(RawEntries(before), "meta.xml"), "META-INF/documentsignatures.xml"));
  }
  EXPECT_EQ(Inflated(test::ReadAll(path), "meta.xml"),
            test::MetaXmlWith("<dc:title>first</dc:title>"));
  EXPECT_EQ(Inflated(test::ReadAll(other), "meta.xml"),
            test::MetaXmlWith("<dc:title>second</dc:title>"));
}

TEST_F(OdfPackageSaveFile, AMissingFolderFailsAndCreatesNothing) {
  // Saving into a folder that does not exist fails with "does not exist" and leaves the temporary
  // folder empty.
  try {
    OdfPackage::OpenFile(test::FixturePath("sales.ods"))
        ->SaveFile(dir.filePath("gone/out.ods"), std::nullopt);
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const Failure& failure) {
    EXPECT_TRUE(failure.description().contains("does not exist"))
        << failure.description().toStdString();
  }
  EXPECT_TRUE(Listing().isEmpty());
}

TEST_F(OdfPackageSaveFile, AReadOnlyTargetIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const QString path = Copy("sales.ods", "locked.ods");
  ::chmod(QFile::encodeName(path).constData(), 0444);
  const QByteArray before = test::ReadAll(path);
  // Saving over a 0444 target must throw, and its bytes must stay as they were.
  EXPECT_THROW(OdfPackage::OpenFile(test::FixturePath("sales.ots"))->SaveFile(path, std::nullopt),
               Failure);
  EXPECT_EQ(test::ReadAll(path), before);
}

// A full disk: writes beyond a few kilobytes fail the way they fail when the
// disk is full. The old target stays whole and no temporary file is left.
TEST_F(OdfPackageSaveFile, AFullDiskLeavesTheOldFileAndNoTemporaryOne) {
  const QString target = Copy("sales.ods", "out.ods");
  const QByteArray before = test::ReadAll(target);
  const auto package = OdfPackage::OpenFile(test::FixturePath("sales.ots"));
  QString description;
  {
    // Within this scope, writes past 4096 bytes fail.
    test::FileSizeLimitScope fullDisk(4096);
    // FailureOf yields the description of a thrown Failure, empty when the save succeeds.
    description = test::FailureOf(
        [&] { package->SaveFile(target, test::MetaXmlWith("<dc:title>x</dc:title>")); });
  }
  EXPECT_FALSE(description.isEmpty()) << "the save did not fail";
  EXPECT_EQ(test::ReadAll(target), before);
  // No temporary file is left beside the target.
  EXPECT_EQ(Listing(), QStringList{"out.ods"});
}

// Killed in the middle of a save, again and again: the target is always the
// old package or a complete new one.
TEST_F(OdfPackageSaveFile, AKillNeverLeavesHalfAFile) {
  // 2 MiB of random bytes, stored, so each save takes long enough to be caught midway.
  QByteArray big(2 * 1024 * 1024, Qt::Uninitialized);
  QRandomGenerator random(42);
  random.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
  const QString source = dir.filePath("big.ods");
  test::WriteFile(source, MakeZip({{"mimetype", test::kOds, true},
                                   {"Pictures/noise.bin", big, true},
                                   {"META-INF/manifest.xml", ManifestXml(test::kOds, {})}}));
  const QString target = dir.filePath("target.ods");
  QFile::copy(source, target);
  // Temporary files start with a dot and the target's name, as this filter expects.
  const auto Temporaries = [&] { return Listing().filter(QStringLiteral(".target.ods.")); };
  for (int round = 0; round < 8; ++round) {
    // Temporaries left by earlier kills are remembered, so only a new one counts as a save under
    // way.
    const QStringList leftBefore = Temporaries();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child saves forever, a new title each time, until it is killed.
    if (child == 0) {
      const auto package = OdfPackage::OpenFile(source);
      for (int i = 0;; ++i)
        package->SaveFile(target,
                          test::MetaXmlWith("<dc:title>" + QByteArray::number(i) + "</dc:title>"));
    }
    // Kill while a save is under way: a temporary file of its own is there.
    const bool midSave = test::PollUntil(
        [&] {
          for (const QString& name : Temporaries())
            if (!leftBefore.contains(name)) return true;
          return false;
        },
        std::chrono::seconds(60));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(midSave) << "round " << round << ": no save began";
    // After each kill the target must still open, and its second entry must still hold the noise
    // whole.
    EXPECT_NO_THROW(OdfPackage::OpenFile(target)) << "round " << round;
    EXPECT_EQ(RawEntries(test::ReadAll(target))[1].compressed, big) << "round " << round;
  }
  // Only hidden temporary files may be left beside it.
  for (const QString& name : Listing())
    EXPECT_TRUE(name == "big.ods" || name == "target.ods" || name.startsWith(".target.ods."))
        << name.toStdString();
}

}  // namespace
}  // namespace vm::engines::builtin
