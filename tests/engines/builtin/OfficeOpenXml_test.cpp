// Office Open XML packages through the built-in engine, as the command line
// opens them: core.xml changed (or made), every other entry kept as stored.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "engine/EngineFailures.h"
#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/OoxmlPackage.h"
#include "engines/builtin/Packages.h"
#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"
#include "files/OfficeConversion.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {

using test::FourValues;

// One row of the table: the fixture to copy, the content type and template flag Open must report
// for it, and the four values ReadProperties must return before any change.
struct Kind {
  const char* fixture;
  const char* mainType;  // the main part's content type
  bool isTemplate;
  FourValues stored;
};

// The word and presentation fixtures share every value but the title, and the three files of a
// family (plain, template, macro-enabled) share one set, so a row's stored values follow from its
// family alone.
const FourValues kNotes{"Field notes", "Site visits", "notes visits", "Two lines\nof notes."};
const FourValues kDeck{"Quarterly review", "Site visits", "notes visits", "Two lines\nof notes."};
const FourValues kSales{"Quarterly sales", "Sales by region", "sales regions",
                        "Units and revenue per region and quarter.\nMade for the tests."};

// LibreOffice wrote each, from the flat sources; it separates keywords with
// blanks.
const Kind kKinds[] = {
    {"notes.docx",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", false,
     kNotes},
    {"notes.dotx",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml", true,
     kNotes},
    {"notes.docm", "application/vnd.ms-word.document.macroEnabled.main+xml", false, kNotes},
    {"deck.pptx",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml", false,
     kDeck},
    {"deck.potx", "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
     true, kDeck},
    {"deck.pptm", "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml", false, kDeck},
    {"sales.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
     false, kSales},
    {"sales.xltx", "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
     true, kSales},
    {"sales.xlsm", "application/vnd.ms-excel.sheet.macroEnabled.main+xml", false, kSales},
};

// The second value is std::nullopt, so that property is left as stored; the first test checks this
// by copying kind.stored and overwriting only title, keywords and description. The title holds an
// en dash and umlauts, and the description a tab, an ampersand and angle brackets, so a read after
// the change matches only if these come through the save unchanged.
const test::EngineChoices kChoices{QStringLiteral("Neu – Überschrift"), std::nullopt,
                                   QStringLiteral("alpha, beta"),
                                   QStringLiteral("Tab\there & <there>")};

// Takes the entries by value, erases every one with that name and returns the rest. Comparing two
// results checks that all other entries, in order and as RawEntries reports them, are identical.
std::vector<test::RawEntry> Without(std::vector<test::RawEntry> entries, const QByteArray& name) {
  std::erase_if(entries, [&](const test::RawEntry& e) { return e.name == name; });
  return entries;
}

// Each test gets an engine built for every kind and a temporary directory, which is removed when
// the fixture ends, so fixtures on disk are only read, never changed.
class OfficeOpenXml : public ::testing::Test {
 protected:
  // Writes bytes under dir and returns the full path. A later call with the same name overwrites
  // the file, and the loops below rely on this for "x.docx" and "signed.docx".
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    test::WriteFile(path, bytes);
    return path;
  }
  void ExpectSignaturesRemoved(const QByteArray& source);
  // Built with KindSet::All: the last check of RefusesWhatItCannotRead shows that an engine built
  // without it reports a docx as another format.
  std::unique_ptr<engine::Engine> every = builtin::MakeBuiltinEngine(engine::KindSet::All);
  QTemporaryDir dir;
};

// For each row, the file is read, changed in place, checked entry by entry against the original,
// and then changed again with an empty author.
TEST_F(OfficeOpenXml, ChangesCoreXmlInPlaceKeepingEveryOtherEntry) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.fixture);
    const QByteArray before = test::ReadAll(test::FixturePath(kind.fixture));
    // The fixture is copied into dir so the in-place save below never touches the source.
    const QString path = Write(kind.fixture, before);
    {
      // The document lives only in this block, so it is released before the same path is changed.
      const auto document = every->Open(path);
      EXPECT_EQ(document->MediaType(), kind.mainType);
      EXPECT_EQ(document->IsTemplate(), kind.isTemplate);
      EXPECT_FALSE(document->IsSigned());
      EXPECT_EQ(document->ReadHistory().author, QStringLiteral("Vellumark tests"));
    }
    // Before any change, all four values must equal the row's stored set.
    EXPECT_EQ(test::ReadProperties(*every, path), kind.stored);
    // Source and destination are the same path, so the package is rewritten in place.
    test::ChangeProperties(*every, path, path, kChoices);
    const QByteArray after = test::ReadAll(path);
    FourValues changed = kind.stored;
    changed.title = *kChoices.title;
    changed.keywords = *kChoices.keywords;
    changed.description = *kChoices.description;
    EXPECT_EQ(test::ReadProperties(*every, path), changed);
    // Only core.xml may differ: every other entry must come through with the same name, order and
    // raw data.
    EXPECT_EQ(Without(test::RawEntries(after), "docProps/core.xml"),
              Without(test::RawEntries(before), "docProps/core.xml"));
    EXPECT_TRUE(test::IsConsistentZip(after));
    // Who made it and when stay as they were.
    const QByteArray core = test::Inflated(after, "docProps/core.xml").value_or("");
    EXPECT_TRUE(core.contains("<dc:creator>Vellumark tests</dc:creator>"));
    EXPECT_TRUE(core.contains("2024-03-01T09:30:00Z</dcterms:created>"));
    // Unless the author is set: an empty one removes dc:creator, and only it.
    {
      const auto document = every->Open(path);
      // Assigning an empty QString sets the author to empty, unlike the earlier change, which left
      // it untouched.
      engine::Changes clear;
      clear.author = QString();
      document->Apply(clear);
      document->SaveAs(path, engine::SaveKind::SameKind);
      document->Close();
    }
    // Saves are finished and must report nothing before the file is read back. With ASSERT, a
    // failed save stops the test rather than comparing stale bytes.
    ASSERT_TRUE(every->FinishSaves().empty());
    // The new core.xml must equal the earlier one with just the creator element cut out, byte for
    // byte, so the created date and every other element stay.
    EXPECT_EQ(test::Inflated(test::ReadAll(path), "docProps/core.xml").value_or(""),
              QByteArray(core).replace("<dc:creator>Vellumark tests</dc:creator>", ""));
    EXPECT_EQ(every->Open(path)->ReadHistory().author, QString());
  }
}

// A package without core.xml gets one, with its content type and a
// relationship of its own.
TEST_F(OfficeOpenXml, MakesCoreXmlWhereThereIsNone) {
  // Content types with a Default for xml and an Override for the main part, but none for a core
  // part.
  const QByteArray types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
      "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
      "PartName=\"/word/document.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  // Package relationships holding only rId1, the main document, so a new relationship must take
  // another Id; the check below expects rId2.
  const QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  // The main part is taken from the real fixture, so the bare package still holds a readable
  // document.
  const QByteArray document =
      test::Inflated(test::ReadAll(test::FixturePath("notes.docx")), "word/document.xml").value();
  const QByteArray source = test::MakeZip(
      {{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", document}});
  const QString path = Write("bare.docx", source);
  // With no core part, all four values read as empty.
  EXPECT_EQ(test::ReadProperties(*every, path), FourValues{});
  const QString unchanged = dir.filePath("unchanged.docx");
  // Empty choices saved to another file must reproduce the source byte for byte: no core part is
  // made when nothing changes.
  test::ChangeProperties(*every, path, unchanged, {});
  EXPECT_EQ(test::ReadAll(unchanged), source);

  test::ChangeProperties(*every, path, path, kChoices);
  const QByteArray saved = test::ReadAll(path);
  EXPECT_EQ(test::ReadProperties(*every, path).title, *kChoices.title);
  // The new part is registered by an Override with the core-properties content type.
  EXPECT_TRUE(test::Inflated(saved, "[Content_Types].xml")
                  ->contains("<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-package.core-properties+xml\"/>"));
  // The new relationship gets rId2, next after the only existing Id.
  EXPECT_TRUE(test::Inflated(saved, "_rels/.rels")
                  ->contains("<Relationship Id=\"rId2\" "
                             "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                             "metadata/core-properties\" Target=\"docProps/core.xml\"/>"));
  // The main part is carried over unchanged.
  EXPECT_EQ(test::Inflated(saved, "word/document.xml"), document);
}

// A package the engine's own reader leaves to libzip (a record's signature
// in its comment) reads and changes alike.
TEST_F(OfficeOpenXml, APackageLeftToLibzipChangesAlike) {
  // The fixture is rebuilt from its inflated entries so that MakeZip lays it out with a comment
  // holding a record's signature. The file's overview says this sends the package to libzip rather
  // than the engine's own reader.
  std::vector<test::ZipEntry> entries;
  const QByteArray notes = test::ReadAll(test::FixturePath("notes.docx"));
  for (const test::RawEntry& entry : test::RawEntries(notes))
    entries.push_back({entry.name, *test::Inflated(notes, entry.name)});
  const QByteArray source = test::MakeZip(entries, QByteArray("PK\x05\x06 made here"));
  const QString path = Write("comment.docx", source);
  EXPECT_EQ(test::ReadProperties(*every, path), kNotes);
  test::ChangeProperties(*every, path, path, kChoices);
  const QByteArray saved = test::ReadAll(path);
  EXPECT_EQ(test::ReadProperties(*every, path).title, *kChoices.title);
  // Compared with the rebuilt source, not with notes.docx, because MakeZip's layout differs from
  // the fixture's.
  EXPECT_EQ(Without(test::RawEntries(saved), "docProps/core.xml"),
            Without(test::RawEntries(source), "docProps/core.xml"));
  EXPECT_TRUE(test::IsConsistentZip(saved));
}

// A signed package as Office signs one: the origin part, a signature with
// its content type, the origin's relationships.
QByteArray SignedNotes(const QByteArray& comment) {
  std::vector<test::ZipEntry> entries;
  const QByteArray notes = test::ReadAll(test::FixturePath("notes.docx"));
  for (const test::RawEntry& entry : test::RawEntries(notes)) {
    QByteArray data = *test::Inflated(notes, entry.name);
    // The package relationships get a digital-signature origin relationship as rId9, pointing at
    // the origin part added below.
    if (entry.name == "_rels/.rels")
      data.replace("</Relationships>",
                   "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/package/"
                   "2006/relationships/digital-signature/origin\" "
                   "Target=\"_xmlsignatures/origin.sigs\"/></Relationships>");
    // A Default for the sigs extension is put just before the png Default, and an Override for
    // sig1.xml before the closing tag. Both replacements need that exact text in the fixture; if
    // it is missing, nothing is inserted.
    if (entry.name == "[Content_Types].xml")
      data.replace("<Default Extension=\"png\"",
                   "<Default Extension=\"sigs\" ContentType=\"application/"
                   "vnd.openxmlformats-package.digital-signature-origin\"/><Default "
                   "Extension=\"png\"")
          .replace("</Types>",
                   "<Override PartName=\"/_xmlsignatures/sig1.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-package.digital-signature-xmlsignature+xml\"/></Types>");
    entries.push_back({entry.name, data});
  }
  // Three signature entries are appended: an empty origin part, the signature and the origin's
  // relationships. The removal test counts on exactly these three.
  entries.push_back({"_xmlsignatures/origin.sigs", ""});
  entries.push_back({"_xmlsignatures/sig1.xml", "<Signature/>"});
  entries.push_back({"_xmlsignatures/_rels/origin.sigs.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                     "digital-signature/signature\" Target=\"sig1.xml\"/></Relationships>"});
  return test::MakeZip(entries, comment);
}

// A change removes every signature part, its relationship and its content
// types, so that "signature removed" is true; no change keeps them. Read
// by the engine's own reader, and by libzip (a record's signature in the
// comment).
TEST_F(OfficeOpenXml, AChangeRemovesTheSignaturesWhole) {
  // Runs once with no comment and once with a comment holding a record's signature, so both
  // readers named in the overview are covered.
  for (const QByteArray& comment : {QByteArray(), QByteArray("PK\x05\x06 made here")}) {
    SCOPED_TRACE(comment.isEmpty() ? "plain" : "left to libzip");
    ExpectSignaturesRemoved(SignedNotes(comment));
  }
}

void OfficeOpenXml::ExpectSignaturesRemoved(const QByteArray& source) {
  const QString path = Write("signed.docx", source);
  EXPECT_TRUE(every->Open(path)->IsSigned());
  const QString unchanged = dir.filePath("unchanged.docx");
  // With empty choices the output must equal the signed source byte for byte, signature included.
  test::ChangeProperties(*every, path, unchanged, {});
  EXPECT_EQ(test::ReadAll(unchanged), source);

  const QString changed = dir.filePath("changed.docx");
  // Only the title changes; the other three stay as stored.
  test::ChangeProperties(*every, path, changed, {QStringLiteral("New"), {}, {}, {}});
  const QByteArray saved = test::ReadAll(changed);
  for (const test::RawEntry& entry : test::RawEntries(saved))
    EXPECT_FALSE(entry.name.startsWith("_xmlsignatures")) << entry.name.toStdString();
  // Exactly the three appended entries go. Nothing else is dropped, and nothing is added, because
  // notes.docx already has core.xml.
  EXPECT_EQ(test::RawEntries(saved).size(), test::RawEntries(source).size() - 3);
  // Both the origin relationship and the sigs content types must be gone from the XML parts, not
  // only the entries.
  EXPECT_FALSE(test::Inflated(saved, "_rels/.rels")->contains("digital-signature"));
  EXPECT_FALSE(test::Inflated(saved, "[Content_Types].xml")->contains("digital-signature"));
  EXPECT_FALSE(test::Inflated(saved, "[Content_Types].xml")->contains("_xmlsignatures"));
  EXPECT_TRUE(test::IsConsistentZip(saved));
  // Reopening the saved copy checks both that it no longer counts as signed and that the new title
  // is readable.
  const auto reread = every->Open(changed);
  EXPECT_FALSE(reread->IsSigned());
  EXPECT_EQ(reread->Read().title, QStringLiteral("New"));
}

TEST_F(OfficeOpenXml, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* says;
  };
  // Cases for a missing _rels/.rels, truncated core XML, and a core part whose root is another
  // element. Each is matched by a fragment of its failure text.
  const Case cases[] = {
      {"no relationships",
       test::MakeZip({{"[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/"
                       "package/2006/content-types\"/>"}}),
       "has no _rels/.rels"},
      {"broken core.xml",
       test::MakeZip({{"[Content_Types].xml", "<Types/>"},
                      {"_rels/.rels", "<Relationships/>"},
                      {"docProps/core.xml", "<cp:coreProperties"}}),
       "is not well-formed XML"},
      {"core.xml of another kind",
       test::MakeZip({{"[Content_Types].xml", "<Types/>"},
                      {"_rels/.rels", "<Relationships/>"},
                      {"docProps/core.xml", "<x/>"}}),
       "does not begin with a cp:coreProperties element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // FailureOf runs the call and returns the failure text. Each case overwrites the same x.docx.
    const QString failure = test::FailureOf([&] { every->Open(Write("x.docx", c.bytes)); });
    EXPECT_TRUE(failure.contains(QLatin1String(c.says))) << failure.toStdString();
  }
  // A core part that cannot be read (its CRC does not match): the words
  // name the file once.
  QByteArray damaged = test::MakeZip({{"[Content_Types].xml", "<Types/>"},
                                      {"_rels/.rels", "<Relationships/>"},
                                      {"docProps/core.xml", "<cp:coreProperties/>", true}});
  // Both strings are the same length, so one byte of the stored part changes while sizes and
  // offsets still hold; only the CRC check can catch it.
  damaged.replace("<cp:coreProperties/>", "<cp:coreProperties >");
  const QString failure = test::FailureOf([&] { every->Open(Write("x.docx", damaged)); });
  // The file name must appear exactly once in the text, even though the failure passes through
  // more than one layer.
  EXPECT_EQ(failure.count("The file \"x.docx\""), 1) << failure.toStdString();
  EXPECT_TRUE(failure.contains("docProps/core.xml is damaged")) << failure.toStdString();
  // The windows' engine keeps calling them another format.
  EXPECT_THROW(builtin::MakeBuiltinEngine()->Open(test::FixturePath("notes.docx")),
               engine::OtherFormatFailure);
}

#ifdef VELLUMARK_LIBREOFFICE_CHECKS
// LibreOffice opens each changed package and reads its new title.
TEST_F(OfficeOpenXml, LibreOfficeReadsTheNewTitle) {
  // Runs only when a LibreOffice program is found and the build defines
  // VELLUMARK_LIBREOFFICE_CHECKS.
  const QString office = test::OfficeProgram();
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  // One conversion per flat format, each covering the three fixtures of its family.
  for (const char* flatKind : {"fodt", "fodp", "fods"}) {
    QStringList outputs;
    for (const Kind& kind : kKinds) {
      const QString main = kind.mainType;
      // Picks rows by main content type. The macro-enabled spreadsheet type contains "excel", not
      // "spreadsheet", so both words are tested.
      const bool ofKind = (QByteArray(flatKind) == "fodt" && main.contains("word")) ||
                          (QByteArray(flatKind) == "fodp" && main.contains("presentation")) ||
                          (QByteArray(flatKind) == "fods" &&
                           (main.contains("spreadsheet") || main.contains("excel")));
      if (!ofKind) continue;
      const QString output = dir.filePath(QStringLiteral("changed-") + kind.fixture);
      // The change reads the fixture and writes "changed-" plus its name in dir, leaving the
      // fixture as it was.
      test::ChangeProperties(*every, test::FixturePath(kind.fixture), output, kChoices);
      outputs << output;
    }
const test::Conversion conversion = test::ConvertWithOffice(
        office, flatKind, outputs, dir.filePath("read"), dir.filePath("profile"));
    ASSERT_TRUE(conversion.finished) << "LibreOffice did not finish";
    const QString& log = conversion.log;
    for (const QString& output : outputs) {
      SCOPED_TRACE(output.toStdString());
      // completeBaseName drops only the last suffix, so changed-notes.docx is expected as
      // read/changed-notes.fodt.
      const QString read =
          dir.filePath("read/" + QFileInfo(output).completeBaseName() + '.' + flatKind);
      // The conversion log is printed when an expected output is missing.
      ASSERT_TRUE(QFileInfo::exists(read)) << log.toStdString();
      builtin::XmlFile file;
      file.Parse(test::ReadAll(read), read);
      // The title is read from office:meta, the flat file's metadata element, and must equal the
      // title that was set.
      const pugi::xml_node meta = builtin::FindChild(file.root(), builtin::kOfficeNs, "meta");
      EXPECT_EQ(builtin::ElementText(builtin::FindChild(meta, builtin::kDcNs, "title")),
                *kChoices.title);
    }
  }
}
#endif

}  // namespace
}  // namespace vm::engines
