// The built-in engine on every OpenDocument kind, as the command line opens
// them: packages of text, presentation, drawing, formula and chart documents
// and their templates, and flat files. The windows' engine keeps refusing them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>

#include "engine/EngineFailures.h"
#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/FlatOdf.h"
#include "engines/builtin/Packages.h"
#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"
#include "files/OfficeConversion.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {

using test::FourValues;

// Every media type the tests expect begins with this prefix, and Kind::mediaType supplies the
// rest.
constexpr char kOdfType[] = "application/vnd.oasis.opendocument.";

struct Kind {
  const char* fixture;
  // flat marks a single-XML-file document rather than a zip package. It decides how the in-place
  // test compares bytes.
  const char* mediaType;  // after kOdfType
  const char* title;
  bool flat;
};

// Every fixture LibreOffice wrote, each holding the same four properties
// under its own title.
const Kind kKinds[] = {
    {"notes.odt", "text", "Field notes", false},
    {"notes.ott", "text-template", "Field notes", false},
    {"notes.fodt", "text", "Field notes", true},
    {"deck.odp", "presentation", "Quarterly review", false},
    {"deck.otp", "presentation-template", "Quarterly review", false},
    {"deck.fodp", "presentation", "Quarterly review", true},
    {"sketch.odg", "graphics", "Site plan", false},
    {"sketch.otg", "graphics-template", "Site plan", false},
    {"sketch.fodg", "graphics", "Site plan", true},
    {"sales.fods", "spreadsheet", "Quarterly sales", true},
};

// sales.fods has values of its own. Every other fixture has the same subject, keywords and
// description under its own title: for example, deck.odp gives {"Quarterly review", "Site visits",
// "notes, visits", "Two lines\nof notes."}.
FourValues Stored(const Kind& kind) {
  if (QByteArray(kind.fixture) == "sales.fods")
    return {"Quarterly sales", "Sales by region", "sales, regions",
            "Units and revenue per region and quarter.\nMade for the tests."};
  return {kind.title, "Site visits", "notes, visits", "Two lines\nof notes."};
}

// The title holds non-ASCII text, the subject is left unchanged, and the description holds a tab
// and characters XML must escape.
const test::EngineChoices kChoices{QStringLiteral("Neu – Überschrift"), std::nullopt,
                                   QStringLiteral("alpha, beta"),
                                   QStringLiteral("Tab\there & <there>")};

// The values a changed file must read back. The subject stays as stored because its choice is
// nullopt.
FourValues Changed(const Kind& kind) {
  FourValues values = Stored(kind);
  values.title = *kChoices.title;
  values.keywords = QStringLiteral("alpha, beta");
  values.description = *kChoices.description;
  return values;
}

// The bytes of a flat file around its office:meta element.
std::pair<QByteArray, QByteArray> AroundMeta(const QByteArray& flat) {
  // 14 is the length of "</office:meta>", so end points just past the closing tag. Both halves
  // exclude the whole element.
  const qsizetype begin = flat.indexOf("<office:meta");
  const qsizetype end = flat.indexOf("</office:meta>") + 14;
  return {flat.left(begin), flat.mid(end)};
}

class EveryKind : public ::testing::Test {
 protected:
  // No earlier copy is removed: the folder is new for each test and each test copies a fixture at
  // most once.
  QString Copy(const QString& fixture) {
    const QString path = dir.filePath(fixture);
    QFile::copy(test::FixturePath(fixture), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  std::unique_ptr<engine::Engine> every = builtin::MakeBuiltinEngine(engine::KindSet::All);
  QTemporaryDir dir;
};

TEST_F(EveryKind, ReadsEachKindAndSaysWhatItIs) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.fixture);
    const auto document = every->Open(test::FixturePath(kind.fixture));
    EXPECT_EQ(document->MediaType(), QString(kOdfType) + kind.mediaType);
    // A kind is a template exactly when its media type ends in "-template".
    EXPECT_EQ(document->IsTemplate(), QByteArray(kind.mediaType).endsWith("-template"));
    EXPECT_FALSE(document->IsSigned());
    EXPECT_EQ(test::ReadProperties(*every, test::FixturePath(kind.fixture)), Stored(kind));
    EXPECT_EQ(document->ReadHistory().author, QStringLiteral("Vellumark tests"));
  }
}

// Changed in place (the author too), each file keeps its kind, and a package
// every entry but meta.xml as stored, a flat file every byte outside
// office:meta.
TEST_F(EveryKind, ChangesInPlaceKeepingKindAndEveryOtherByte) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.fixture);
    const QString path = Copy(kind.fixture);
    const QByteArray before = test::ReadAll(path);
    {
      const auto document = every->Open(path);
      engine::Changes changes;
      changes.title = kChoices.title;
      changes.keywords = kChoices.keywords;
      changes.comments = kChoices.description;
      // The author holds characters XML must escape, and ReadHistory must return it unchanged.
      changes.author = QStringLiteral("Bea & <Ann>");
      document->Apply(changes);
      document->SaveAs(path, engine::SaveKind::SameKind);
      document->Close();
    }
    ASSERT_TRUE(every->FinishSaves().empty());
    const QByteArray after = test::ReadAll(path);
    EXPECT_EQ(every->Open(path)->MediaType(), QString(kOdfType) + kind.mediaType);
    EXPECT_EQ(test::ReadProperties(*every, path), Changed(kind));
    EXPECT_EQ(every->Open(path)->ReadHistory().author, QStringLiteral("Bea & <Ann>"));
    if (kind.flat) {
      // For a flat file, every byte before and after office:meta must be the same; the element
      // itself may change.
      EXPECT_EQ(AroundMeta(after), AroundMeta(before));
      continue;
    }
    // The mimetype entry, compared after unpacking, must stay as it was.
    EXPECT_EQ(test::Inflated(after, "mimetype"), test::Inflated(before, "mimetype"));
    std::vector<test::RawEntry> kept = test::RawEntries(before), now = test::RawEntries(after);
    // meta.xml is the only entry allowed to change, so it is dropped from both lists before the
    // rest are compared as RawEntries returns them.
    std::erase_if(kept, [](const test::RawEntry& e) { return e.name == "meta.xml"; });
    std::erase_if(now, [](const test::RawEntry& e) { return e.name == "meta.xml"; });
    EXPECT_EQ(now, kept);
    // The rewritten zip must also be consistent as a whole, not only entry by entry.
    EXPECT_TRUE(test::IsConsistentZip(after));
  }
}

// Saved as a spreadsheet (the command line's output folder), a document of
// another kind still keeps its kind: it cannot become one.
TEST_F(EveryKind, ASpreadsheetSaveKeepsAnotherKind) {
  // ChangeProperties saves with SaveAs's default kind. A text template and a flat presentation
  // still come out with their own media type.
  for (const char* fixture : {"notes.ott", "deck.fodp"}) {
    SCOPED_TRACE(fixture);
    const QString output = dir.filePath(QStringLiteral("out-") + fixture);
    test::ChangeProperties(*every, test::FixturePath(fixture), output, kChoices);
    const auto document = every->Open(output);
    EXPECT_EQ(document->MediaType(), every->Open(test::FixturePath(fixture))->MediaType());
  }
}

// Package kinds that have no fixture are built as small packages with only a title in meta.xml.
// Each must be changed, saved elsewhere and read back under its own media type.
TEST_F(EveryKind, FormulaChartAndImagePackagesAreTakenButNotDatabases) {
  const QByteArray meta = test::MetaXmlWith("<dc:title>Made here</dc:title>");
  for (const char* type : {"formula", "chart", "image", "formula-template", "chart-template",
                           "text-master", "text-web"}) {
    SCOPED_TRACE(type);
    const QString path = dir.filePath(QStringLiteral("doc"));
    test::WriteFile(path, test::SmallPackage(meta, QByteArray(kOdfType) + type));
    test::ChangeProperties(*every, path, path + ".out", kChoices);
    EXPECT_EQ(test::ReadProperties(*every, path + ".out").title, *kChoices.title);
    EXPECT_EQ(every->Open(path + ".out")->MediaType(), QString(kOdfType) + type);
  }
  const QString base = dir.filePath(QStringLiteral("db.odb"));
  test::WriteFile(base, test::SmallPackage(meta, QByteArray(kOdfType) + "base"));
  // A database package is refused as another format when it is opened.
  EXPECT_THROW(every->Open(base), engine::OtherFormatFailure);
}

TEST_F(EveryKind, TheWindowsEngineStillTakesSpreadsheetPackagesOnly) {
  // Built without a KindSet, the engine refuses every kind in kKinds, flat sales.fods included,
  // but still opens the ods package.
  const auto spreadsheets = builtin::MakeBuiltinEngine();
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.fixture);
    EXPECT_THROW(spreadsheets->Open(test::FixturePath(kind.fixture)), engine::OtherFormatFailure);
  }
  EXPECT_EQ(spreadsheets->Open(test::FixturePath("sales.ods"))->MediaType(),
            QString(kOdfType) + "spreadsheet");
}

// Flat files as people write them by hand: no office:meta, an empty one, an
// end tag spelled inside a comment, another encoding, XML of another kind.
TEST(FlatOdf, SplicesOnlyTheMetaElement) {
  // The head holds a comment and an attribute value containing '>'. Both must come out byte for
  // byte.
  const QByteArray head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- kept -->\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.text\" a='x>y'>";
  // The CRLF and the indentation after the meta element must survive the splice too.
  const QByteArray body = "\r\n  <office:body><office:text/></office:body>\n</office:document>\n";
  struct Case {
    const char* name;
    QByteArray meta;      // as the file holds it
    QByteArray expected;  // after the title is set to "New"
  };
  // Only the meta element is rewritten. With no meta at all, it is inserted right after the
  // office:document start tag. Comments and CDATA that spell the end tag are kept and do not end
  // the element early.
  const Case cases[] = {
      {"none", "", "<office:meta><dc:title>New</dc:title></office:meta>"},
      {"empty", "<office:meta/>", "<office:meta><dc:title>New</dc:title></office:meta>"},
      {"spaced end tag", "<office:meta ><dc:title>Old</dc:title></office:meta  >",
       "<office:meta><dc:title>New</dc:title></office:meta>"},
      {"end tag in a comment",
       "<office:meta><!-- </office:meta> --><dc:title>Old</dc:title></office:meta>",
       "<office:meta><!-- </office:meta> --><dc:title>New</dc:title></office:meta>"},
      {"end tag in CDATA",
       "<office:meta><dc:title>Old</dc:title><x><![CDATA[</office:meta>]]></x></office:meta>",
       "<office:meta><dc:title>New</dc:title><x><![CDATA[</office:meta>]]></x></office:meta>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto flat = builtin::FlatOdf::OpenBytes(head + c.meta + body, "x.fodt");
    flat->meta().set(engine::Property::Title, QStringLiteral("New"));
    EXPECT_EQ(flat->SaveBytes(), head + c.expected + body);
  }
  // Opening and saving with no set gives back exactly the bytes that were read.
  const QByteArray untouched = head + "<office:meta><dc:title>Old</dc:title></office:meta>" + body;
  EXPECT_EQ(builtin::FlatOdf::OpenBytes(untouched, "x.fodt")->SaveBytes(), untouched);
}

TEST(FlatOdf, RefusesWhatItCannotChangeInPlace) {
  const QString wide = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><office:document "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
      "<office:meta/></office:document>");
  // FF FE is a UTF-16 byte-order mark. The text's code units follow, and the failure message must
  // say the file is not UTF-8.
  QByteArray utf16Bytes("\xFF\xFE", 2);
  utf16Bytes.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
  EXPECT_NE(test::FailureOf([&] {
              builtin::FlatOdf::OpenBytes(utf16Bytes, "wide.fodt");
            }).indexOf("is not UTF-8 as written"),
            -1);
  // Other XML, a database flat file and a cut-off start tag are all refused as another format, not
  // as a broken document.
  EXPECT_THROW(builtin::FlatOdf::OpenBytes("<html><body/></html>", "page.fodt"),
               engine::OtherFormatFailure);
  EXPECT_THROW(builtin::FlatOdf::OpenBytes("<office:document xmlns:office=\"urn:oasis:names:tc:"
                                           "opendocument:xmlns:office:1.0\" office:mimetype="
                                           "\"application/vnd.oasis.opendocument.base\"/>",
                                           "db.fodb"),
               engine::OtherFormatFailure);
  EXPECT_THROW(builtin::FlatOdf::OpenBytes("<office:document", "cut.fodt"),
               engine::OtherFormatFailure);
}

#ifdef VELLUMARK_LIBREOFFICE_CHECKS
// What LibreOffice read, from the flat file it wrote for the output.
QString FlatTitle(const QString& path) {
  // Returns the text of office:meta's dc:title in the flat file the office wrote.
  builtin::XmlFile file;
  file.Parse(test::ReadAll(path), path);
  return builtin::ElementText(builtin::FindChild(
      builtin::FindChild(file.root(), builtin::kOfficeNs, "meta"), builtin::kDcNs, "title"));
}

// LibreOffice opens each changed document of each kind and reads its new title.
TEST_F(EveryKind, LibreOfficeReadsTheNewTitleOfEachKind) {
  const QString office = test::OfficeProgram();
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  QDir(dir.path()).mkpath(QStringLiteral("read"));
  // One conversion per flat kind: LibreOffice names its output by the filter.
  QMap<QString, QStringList> byFlatKind;
  for (const Kind& kind : kKinds) {
    const QString output = dir.filePath(QStringLiteral("changed-") + kind.fixture);
    test::ChangeProperties(*every, test::FixturePath(kind.fixture), output, kChoices);
    // .odt, .ott and .fodt are read back as .fodt, and so on.
    const QString suffix = QFileInfo(output).suffix();
    // The last letter of the suffix names the family. For example, "changed-deck.otp" gives "otp",
    // then 'p', then "fodp", and odp and fodp land in the same group.
    const QString flatKind = QStringLiteral("fod") + suffix.back();
    byFlatKind[flatKind] << output;
  }
  for (auto group = byFlatKind.constBegin(); group != byFlatKind.constEnd(); ++group) {
const test::Conversion conversion =
        test::ConvertWithOffice(office, group.key(), group.value(),
                                dir.filePath(QStringLiteral("read")),
                                dir.filePath(QStringLiteral("profile")));
    ASSERT_TRUE(conversion.finished) << "LibreOffice did not finish";
    const QString& log = conversion.log;
    for (const QString& output : group.value()) {
      SCOPED_TRACE(output.toStdString());
      // The office names its output after the input's base name plus the group's suffix, for
      // example read/changed-sketch.fodg.
      const QString read = dir.filePath(QStringLiteral("read/") +
                                        QFileInfo(output).completeBaseName() + '.' + group.key());
      ASSERT_TRUE(QFileInfo::exists(read)) << "LibreOffice could not load it:\n"
                                           << log.toStdString();
      EXPECT_EQ(FlatTitle(read), *kChoices.title);
    }
  }
}
#endif

}  // namespace
}  // namespace vm::engines
