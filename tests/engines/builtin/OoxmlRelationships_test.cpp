// Office Open XML packages laid out as the standard allows, not only as
// office suites write them: the main part typed by a Default, the core
// part wherever its relationship points, part names in another case, more
// than one core relationship, and strict packages.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/Packages.h"
#include "files/TestFiles.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {


// Every layout must still report this as the document's media type, whichever way the main part is
// typed.
constexpr char kMainType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
// The exact Override text the fixture holds. The replacements fall silent if the fixture's text
// differs, since QByteArray::replace changes nothing when it finds no match.
constexpr char kMainOverride[] =
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
constexpr char kCoreOverride[] =
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>";

// notes.docx (written by LibreOffice) as entries, to be laid out anew.
struct Package {
  // Entries in zip order, which MakeZip keeps.
  std::vector<test::ZipEntry> entries;
  // Finds an entry by exact, case-sensitive name, or appends an empty one. Assigning through the
  // result therefore adds a new part, as the second-core layout does.
  QByteArray& operator[](const QByteArray& name) {
    for (test::ZipEntry& entry : entries)
      if (entry.name == name) return entry.data;
    entries.push_back({name, {}});
    return entries.back().data;
  }
  // Changes the name of every matching entry, keeping its data and its place in the order.
  void Rename(const QByteArray& from, const QByteArray& to) {
    for (test::ZipEntry& entry : entries)
      if (entry.name == from) entry.name = to;
  }
};
// Inflates each entry of the fixture, so a layout edits plain XML before MakeZip packs it again.
Package Notes() {
  Package package;
  const QByteArray notes = test::ReadAll(test::FixturePath("notes.docx"));
  for (const test::RawEntry& entry : test::RawEntries(notes))
    package.entries.push_back({entry.name, *test::Inflated(notes, entry.name)});
  return package;
}

// edit reshapes a fresh copy of notes.docx; coreEntry is where the new title must be written,
// title is the value read before the change, and warns expects exactly one warning.
struct Layout {
  const char* label;
  std::function<void(Package&)> edit;
  QByteArray coreEntry;  // where the properties shown and changed live
  QString title;         // the title shown
  bool warns = false;
};

TEST(OfficeOpenXmlLayouts, PropertiesAreFoundWhereTheRelationshipsPoint) {
  const Layout layouts[] = {
      {"main part typed by a Default",
       [](Package& p) {
         // The main part loses its Override, and the xml Default now carries the main type, so
         // only the Default types it.
         p["[Content_Types].xml"]
             .replace(kMainOverride, "")
             .replace("Extension=\"xml\" ContentType=\"application/xml\"",
                      QByteArray("Extension=\"xml\" ContentType=\"") + kMainType + "\"");
       },
       "docProps/core.xml", "Field notes"},
      {"core part where .NET packaging puts it, typed by a Default",
       [](Package& p) {
         // The core part moves, its relationship points there with an absolute target, and a
         // Default for the psmdcp extension replaces its Override.
         p.Rename("docProps/core.xml", "package/services/metadata/core-properties/4f2a.psmdcp");
         p["_rels/.rels"].replace(
             "Target=\"docProps/core.xml\"",
             "Target=\"/package/services/metadata/core-properties/4f2a.psmdcp\"");
         p["[Content_Types].xml"]
             .replace(kCoreOverride, "")
             .replace("<Default Extension=\"png\"",
                      "<Default Extension=\"psmdcp\" "
                      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                      "<Default Extension=\"png\"");
       },
       "package/services/metadata/core-properties/4f2a.psmdcp", "Field notes"},
      {"part names in another case",
       [](Package& p) {
         // The relationship target and the Override use another case than the entry, which is
         // still stored as docProps/core.xml; the title is expected there.
         p["_rels/.rels"].replace("Target=\"docProps/core.xml\"", "Target=\"/DOCPROPS/Core.XML\"");
         p["[Content_Types].xml"].replace("/docProps/core.xml", "/docprops/CORE.xml");
       },
       "docProps/core.xml", "Field notes"},
      {"a second core relationship, in the spelling the office looks for first",
       [](Package& p) {
         // A copy of core.xml with another title. It is reached by a relationship whose type is
         // spelled under officedocument instead of package, and that copy must be the one read and
         // written.
         p["docProps/core2.xml"] =
             QByteArray(p["docProps/core.xml"]).replace("Field notes", "Shown by the office");
         p["_rels/.rels"].replace(
             "</Relationships>",
             "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officedocument/"
             "2006/relationships/metadata/core-properties\" Target=\"docProps/core2.xml\"/>"
             "</Relationships>");
         p["[Content_Types].xml"].replace(
             "</Types>", QByteArray(kCoreOverride).replace("core.xml", "core2.xml") + "</Types>");
       },
       "docProps/core2.xml", "Shown by the office", true},
  };
  const auto every = builtin::MakeBuiltinEngine(engine::KindSet::All);
  QTemporaryDir dir;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.label);
    Package package = Notes();
    layout.edit(package);
    const QByteArray source = test::MakeZip(package.entries);
    const QString path = dir.filePath("in.docx");
    test::WriteFile(path, source);
    {
      const auto document = every->Open(path);
      EXPECT_EQ(document->MediaType(), kMainType);
      EXPECT_EQ(document->Read().title, layout.title);
      // A layout that warns gives exactly one warning, naming the two core-properties
      // relationships; the others give none.
      EXPECT_EQ(document->Warnings().size(), layout.warns ? 1 : 0);
      if (layout.warns) {
        EXPECT_TRUE(document->Warnings().value(0).contains("2 core-properties relationships"));
      }
    }
    const QString output = dir.filePath("out.docx");
    test::ChangeProperties(*every, path, output, {QStringLiteral("New"), {}, {}, {}});
    const QByteArray saved = test::ReadAll(output);
    EXPECT_TRUE(test::Inflated(saved, layout.coreEntry)->contains("<dc:title>New</dc:title>"));
    // Nothing added: no second core part, content type or relationship.
    EXPECT_EQ(test::RawEntries(saved).size(), package.entries.size());
    // Content types and package relationships must be byte-identical to the edited package, so
    // nothing was registered again.
    EXPECT_EQ(test::Inflated(saved, "[Content_Types].xml"), package["[Content_Types].xml"]);
    EXPECT_EQ(test::Inflated(saved, "_rels/.rels"), package["_rels/.rels"]);
    EXPECT_EQ(every->Open(output)->Read().title, QStringLiteral("New"));
  }
}

// A strict package's new custom.xml and its relationship are strict too.
TEST(OfficeOpenXmlLayouts, AStrictPackageGetsAStrictCustomPart) {
  // The custom part is removed with its relationship and Override, and the main relationship takes
  // the purl.oclc.org type. The save must then create custom.xml, and the checks below expect it
  // in the strict namespaces.
  Package package = Notes();
  package.entries.erase(
      std::find_if(package.entries.begin(), package.entries.end(),
                   [](const test::ZipEntry& e) { return e.name == "docProps/custom.xml"; }));
  package["_rels/.rels"]
      .replace(
          "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships/custom-properties\" Target=\"docProps/custom.xml\"/>",
          "")
      .replace("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
               "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument");
  package["[Content_Types].xml"].replace(
      "<Override PartName=\"/docProps/custom.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>",
      "");
  QTemporaryDir dir;
  const QString path = dir.filePath("strict.docx");
  test::WriteFile(path, test::MakeZip(package.entries));
  const auto every = builtin::MakeBuiltinEngine(engine::KindSet::All);
  {
    const auto document = every->Open(path);
    // One text custom property, which can only be written by making the custom part anew.
    document->ApplyCustom(
        {{QStringLiteral("Project"),
          engine::CustomValue{engine::CustomType::Text, QStringLiteral("Moon")}}});
    document->SaveAs(path, engine::SaveKind::SameKind);
    document->Close();
  }
  ASSERT_TRUE(every->FinishSaves().empty());
  const QByteArray saved = test::ReadAll(path);
  const QByteArray custom = test::Inflated(saved, "docProps/custom.xml").value_or("");
  EXPECT_TRUE(
      custom.contains("xmlns=\"http://purl.oclc.org/ooxml/officeDocument/customProperties\" "
                      "xmlns:vt=\"http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes\""))
      << custom.toStdString();
  // The new relationship uses the strict custom-properties type, with the usual target.
  EXPECT_TRUE(test::Inflated(saved, "_rels/.rels")
                  ->contains("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
                             "custom-properties\" Target=\"docProps/custom.xml\""));
  // Read back, the one property comes through with its text.
  const engine::CustomProperties read = every->Open(path)->ReadCustom();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].second.text, QStringLiteral("Moon"));
}

// A core relationship whose target leaves the package is never followed nor
// written as an entry; two entries of one name (part names know no case)
// leave it open which one counts. Both are refused as damaged, before
// anything is written.
TEST(OfficeOpenXmlLayouts, OutsideTargetsAndTwoEntriesOfOneNameAreRefused) {
  // Targets that resolve outside the package: parent steps, both relative and after a leading
  // slash, URLs with a scheme, backslash separators and percent-encoded dots.
  const char* const outside[] = {"../../evil.xml",          "/../evil.xml",
                                 "docProps/../../evil.xml", "http://example.com/core.xml",
                                 "file:///etc/passwd",      "..\\..\\evil.xml",
                                 "%2e%2e/evil.xml"};
  const auto every = builtin::MakeBuiltinEngine(engine::KindSet::All);
  QTemporaryDir dir;
  const QString path = dir.filePath("in.docx");
  for (const char* target : outside) {
    SCOPED_TRACE(target);
    Package package = Notes();
    package.Rename("docProps/core.xml", "elsewhere.xml");  // so a save would add the part
    package["_rels/.rels"].replace("Target=\"docProps/core.xml\"",
                                   QByteArray("Target=\"") + target + "\"");
    // The core part is renamed first, so a save following this target would have to add it as a
    // new entry.
    test::WriteFile(path, test::MakeZip(package.entries));
    // Open itself must fail, so nothing is ever written for these targets.
    const QString failure = test::FailureOf([&] { every->Open(path); });
    EXPECT_TRUE(
        failure.contains("is a damaged Office Open XML package: its "
                         "metadata/core-properties relationship points outside the "
                         "package"))
        << failure.toStdString();
  }
  // What stays inside is followed: "." and ".." within the package.
  Package inside = Notes();
  // Dot segments that stay inside resolve to docProps/core.xml and are read normally.
  inside["_rels/.rels"].replace("Target=\"docProps/core.xml\"",
                                "Target=\"./word/../docProps/core.xml\"");
  test::WriteFile(path, test::MakeZip(inside.entries));
  EXPECT_EQ(every->Open(path)->Read().title, QStringLiteral("Field notes"));

  Package twice = Notes();
  // A second entry whose name differs only in case. The failure must name the added entry.
  twice.entries.push_back({"docProps/Core.xml", twice["docProps/core.xml"]});
  test::WriteFile(path, test::MakeZip(twice.entries));
  const QString failure = test::FailureOf([&] { every->Open(path); });
  EXPECT_TRUE(
      failure.contains("is a damaged package: it holds two entries named docProps/Core.xml"))
      << failure.toStdString();
}

}  // namespace
}  // namespace vm::engines
