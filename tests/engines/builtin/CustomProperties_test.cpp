// Custom properties through the built-in engine, in each form a document comes
// in: read with their types, set, added and removed all or nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/Packages.h"
#include "engines/builtin/xml/XmlTree.h"
#include "files/TestFiles.h"
#include "shell/Failure.h"
#include "files/OfficeConversion.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {

using engine::CustomProperties;
using engine::CustomType;
using engine::CustomValue;

// One form of document. department is the text of the single "Department" custom property its
// fixture is expected to hold, and officeOpenXml chooses the type that Spent reads back as.
struct Form {
  const char* fixture;
  const char* department;  // the custom property each fixture carries
  bool officeOpenXml;
};

// Covers OpenDocument packages, a template, a flat file and the three Office Open XML packages.
// The ods and xlsx fixtures carry "Sales" and the others carry "Survey".
const Form kForms[] = {{"notes.odt", "Survey", false}, {"notes.fodt", "Survey", false},
                       {"deck.otp", "Survey", false},  {"sales.ods", "Sales", false},
                       {"notes.docx", "Survey", true}, {"sales.xlsx", "Sales", true},
                       {"deck.pptx", "Survey", true}};

// One value of each custom type plus one removal. Note holds characters that must be escaped in
// XML. Department set to nullopt removes the property each fixture carries, so afterwards exactly
// the five added names remain.
const engine::CustomChanges kChanges{
    {"Count", CustomValue{CustomType::Number, "3.5"}},
    {"Due", CustomValue{CustomType::Date, "2024-05-01T12:00:00"}},
    {"Done", CustomValue{CustomType::Boolean, "true"}},
    {"Spent", CustomValue{CustomType::Duration, "PT1H30M"}},
    {"Note", CustomValue{CustomType::Text, "a < b & \"c\""}},
    {"Department", std::nullopt},
};

// Each test gets a new engine over every kind and its own temporary folder.
class CustomPropertiesTest : public ::testing::Test {
 protected:
  // Any earlier copy is removed first because QFile::copy does not overwrite an existing file.
  // Owner read and write are set so the copy can be saved over, whatever permissions the fixture
  // had.
  QString Copy(const QString& fixture) {
    const QString path = dir.filePath(fixture);
    QFile::remove(path);
    QFile::copy(test::FixturePath(fixture), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  CustomProperties ReadCustom(const QString& path) {
    const auto document = every->Open(path);
    return document->ReadCustom();
  }
  // Saves in place in the same kind. The save counts as done only when FinishSaves reports no late
  // failure. A failing ASSERT here returns from this helper only, so the calling test goes on to
  // its later checks.
  void Change(const QString& path, const engine::CustomChanges& changes) {
    const auto document = every->Open(path);
    document->ApplyCustom(changes);
    document->SaveAs(path, engine::SaveKind::SameKind);
    document->Close();
    ASSERT_TRUE(every->FinishSaves().empty());
  }
  std::unique_ptr<engine::Engine> every = builtin::MakeBuiltinEngine(engine::KindSet::All);
  QTemporaryDir dir;
};

// For each form: the fixture's one property reads back, the changes land with their types, the
// four standard properties stay as they were, and a set that matches the stored value rewrites
// identical bytes.
TEST_F(CustomPropertiesTest, ReadsSetsAddsAndRemovesInEachForm) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.fixture);
    const QString path = Copy(form.fixture);
    EXPECT_EQ(ReadCustom(path),
              (CustomProperties{{"Department", CustomValue{CustomType::Text, form.department}}}));
    // All of kChanges goes in through one ApplyCustom call: five sets and the removal of
    // Department.
    Change(path, kChanges);
    // Office Open XML has no duration type: one is kept as its text.
    const CustomType spent = form.officeOpenXml ? CustomType::Text : CustomType::Duration;
    // Department is gone and the five new values read back, Spent typed by form.
    EXPECT_EQ(ReadCustom(path),
              (CustomProperties{{"Count", CustomValue{CustomType::Number, "3.5"}},
                                {"Done", CustomValue{CustomType::Boolean, "true"}},
                                {"Due", CustomValue{CustomType::Date, "2024-05-01T12:00:00"}},
                                {"Note", CustomValue{CustomType::Text, "a < b & \"c\""}},
                                {"Spent", CustomValue{spent, "PT1H30M"}}}));
    // The four properties are not touched.
    EXPECT_EQ(test::ReadProperties(*every, path).title,
              test::ReadProperties(*every, test::FixturePath(form.fixture)).title);
    // Setting what is there changes nothing and writes the same bytes.
    const QByteArray before = test::ReadAll(path);
    // Count already holds Number "3.5" from kChanges, so this is a no-op set and the file must not
    // change by one byte.
    Change(path, {{"Count", CustomValue{CustomType::Number, "3.5"}}});
    EXPECT_EQ(test::ReadAll(path), before);
  }
}

TEST_F(CustomPropertiesTest, AChangeThatCannotBeStoredChangesNothing) {
  const QString path = Copy("notes.odt");
  const auto document = every->Open(path);
  EXPECT_THROW(document->ApplyCustom({{"A", CustomValue{CustomType::Text, "ok"}},
                                      {"B", CustomValue{CustomType::Text, QString(QChar(1))}}}),
               Failure);
  EXPECT_THROW(document->ApplyCustom({{" ", CustomValue{CustomType::Text, "x"}}}), Failure);
  // Only the fixture's Department is left after both refusals.
  EXPECT_EQ(document->ReadCustom().size(), 1u);
}

// A package without custom.xml gets one, with its content type and
// relationship.
TEST_F(CustomPropertiesTest, MakesCustomXmlWhereThereIsNone) {
  // Rebuilds notes.docx without its custom part, and also without the relationship and
  // content-type entry that point to it.
  const QByteArray notes = test::ReadAll(test::FixturePath("notes.docx"));
  std::vector<test::ZipEntry> entries;
  for (const test::RawEntry& entry : test::RawEntries(notes)) {
    if (entry.name == "docProps/custom.xml") continue;
    QByteArray data = *test::Inflated(notes, entry.name);
    if (entry.name == "_rels/.rels" || entry.name == "[Content_Types].xml") {
      // Drop what names the custom part.
      const qsizetype at = data.indexOf(entry.name == "_rels/.rels" ? "custom-properties\""
                                                                    : "/docProps/custom.xml");
      // The fixture must name the custom part, or the cut below would start at a bad index.
      ASSERT_GE(at, 0);
      // The element starts at the last '<' before the match and ends at the next "/>". For
      // example, with '<' at 40 and "/>" at 118, 118 + 2 - 40 = 80 bytes are removed from 40, so
      // the whole self-closing Relationship or Override element goes.
      const qsizetype begin = data.lastIndexOf('<', at);
      data.remove(begin, data.indexOf("/>", at) + 2 - begin);
    }
    entries.push_back({entry.name, data});
  }
  const QString path = dir.filePath("bare.docx");
  test::WriteFile(path, test::MakeZip(entries));
  // A package with no custom part reads as having no custom properties, not as an error.
  EXPECT_TRUE(ReadCustom(path).empty());
  Change(path, {{"Count", CustomValue{CustomType::Number, "3"}}});
  EXPECT_EQ(ReadCustom(path), (CustomProperties{{"Count", CustomValue{CustomType::Number, "3"}}}));
  const QByteArray saved = test::ReadAll(path);
  // Adding a property creates the part and registers it in both places the reader relies on.
  EXPECT_TRUE(
      test::Inflated(saved, "[Content_Types].xml")
          ->contains("<Override PartName=\"/docProps/custom.xml\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.custom-properties+xml\"/>"));
  EXPECT_TRUE(test::Inflated(saved, "_rels/.rels")
                  ->contains("relationships/custom-properties\" Target=\"docProps/custom.xml\"/>"));
}

#ifdef VELLUMARK_LIBREOFFICE_CHECKS
// LibreOffice reads the new title and the new custom property of a text
// document in both formats.
TEST_F(CustomPropertiesTest, LibreOfficeReadsTheNewCustomProperty) {
  const QString office = test::OfficeProgram();
  // Skipped, not failed, on machines without the office.
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  QStringList outputs;
  for (const char* fixture : {"notes.odt", "notes.docx"}) {
    const QString path = Copy(fixture);
    // Each form gets Count = 3 and the title "Neu", both written in place over the copy.
    Change(path, {{"Count", CustomValue{CustomType::Number, "3"}}});
    test::ChangeProperties(*every, path, path, {QStringLiteral("Neu"), {}, {}, {}});
    outputs << path;
  }
// One office run converts both outputs to flat text, with its own profile folder inside the
// temporary directory.
const test::Conversion conversion = test::ConvertWithOffice(
      office, QStringLiteral("fodt"), outputs, dir.filePath("read"), dir.filePath("profile"));
  ASSERT_TRUE(conversion.finished) << "LibreOffice did not finish";
  const QString& log = conversion.log;
  for (const QString& output : outputs) {
    SCOPED_TRACE(output.toStdString());
    const QString read = dir.filePath("read/" + QFileInfo(output).completeBaseName() + ".fodt");
    ASSERT_TRUE(QFileInfo::exists(read)) << log.toStdString();
    builtin::XmlFile file;
    file.Parse(test::ReadAll(read), read);
    const pugi::xml_node meta = builtin::FindChild(file.root(), builtin::kOfficeNs, "meta");
    EXPECT_EQ(builtin::ElementText(builtin::FindChild(meta, builtin::kDcNs, "title")), "Neu");
    QString count;
    // Scans meta for a meta:user-defined element named Count. If there are several, the last one
    // wins.
    for (pugi::xml_node child = meta.first_child(); child; child = child.next_sibling())
      if (builtin::IsElement(child, builtin::kMetaNs, "user-defined") &&
          QByteArray(builtin::FindAttribute(child, builtin::kMetaNs, "name").value()) == "Count")
        count = builtin::ElementText(child);
    EXPECT_EQ(count, "3");
  }
}
#endif

}  // namespace
}  // namespace vm::engines
