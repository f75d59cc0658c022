/*
 * Checks MetaXml, which reads and edits the title, subject, keywords, comments and author held in
 * an OpenDocument meta.xml part. Parse builds it from bytes or Empty builds a fresh one for a
 * version; value, keywords and history read it; set and setKeywords edit it; Serialize writes the
 * result, and changed tells whether anything differs from what was parsed. The tests hold that
 * elements are found by namespace URI, that keywords split at commas and read back joined, that
 * texts survive a round trip exactly, that characters XML cannot carry are refused without any
 * change, and that every byte outside the edited elements is kept.
 */
#include "engines/builtin/xml/MetaXml.h"

#include <gtest/gtest.h>

#include "engine/Keywords.h"
#include "engines/builtin/Packages.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

using test::MetaXmlWith;

// The four readable properties side by side, so one read can be compared whole; description holds
// Property::Comments, which lives in dc:description.
struct Values {
  QString title, subject, keywords, description;
};

Values Read(const MetaXml& meta) {
  return {meta.value(engine::Property::Title), meta.value(engine::Property::Subject),
          meta.value(engine::Property::Keywords), meta.value(engine::Property::Comments)};
}

void ExpectValues(const MetaXml& meta, const Values& expected) {
  const Values got = Read(meta);
  EXPECT_EQ(got.title, expected.title);
  EXPECT_EQ(got.subject, expected.subject);
  EXPECT_EQ(got.keywords, expected.keywords);
  EXPECT_EQ(got.description, expected.description);
}

// Keywords come from each meta:keyword element in document order, joined with a comma and a blank,
// so plan, "a, b" and Überblick read as "plan, a, b, Überblick"; the description keeps its newline
// and trailing tab, and the generator is not read as any property.
TEST(MetaXmlRead, ReadsTheFourPropertiesAndJoinsKeywords) {
  const MetaXml meta = MetaXml::Parse(MetaXmlWith(
      "<meta:generator>Gen</meta:generator><dc:title>Budget 2024</dc:title>"
      "<dc:description>Line one\nLine two\t</dc:description><dc:subject>Money</dc:subject>"
      "<meta:keyword>plan</meta:keyword><meta:keyword>a, b</meta:keyword>"
      "<meta:keyword>Überblick</meta:keyword>"));
  ExpectValues(meta, {"Budget 2024", "Money", "plan, a, b, Überblick", "Line one\nLine two\t"});
}

TEST(MetaXmlRead, MissingPartsReadEmpty) {
  // An empty office:meta, a document-meta with no office:meta at all, and a part made by Empty all
  // read as four empty strings.
  ExpectValues(MetaXml::Parse(MetaXmlWith("")), {});
  // A document-meta without office:meta at all.
  ExpectValues(MetaXml::Parse("<office:document-meta "
                              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                              "office:version=\"1.1\"/>"),
               {});
  ExpectValues(MetaXml::Empty("1.2"), {});
}

TEST(MetaXmlRead, FollowsNamespacesNotPrefixes) {
  // Other prefixes, a default namespace, and a dc:title in a foreign namespace
  // that must not count.
  const MetaXml meta = MetaXml::Parse(
      "<o:document-meta xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">"
      "<o:meta xmlns=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:dc=\"urn:example:not-dublin-core\" "
      "xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\">"
      "<dc:title>wrong</dc:title><title>right</title><m:keyword>k</m:keyword>"
      "<subject><![CDATA[a <b>]]></subject></o:meta></o:document-meta>");
  // The unprefixed title in the default Dublin Core namespace is taken and the dc:title bound to a
  // foreign URI is skipped; the CDATA subject reads as plain characters, markup included.
  ExpectValues(meta, {"right", "a <b>", "k", ""});
}

TEST(MetaXmlRead, RefusesWhatIsNoMetaXml) {
  // Mismatched tags, text that is not XML, a root in the office namespace but not named
  // document-meta, and no bytes at all must each throw Failure.
  for (const QByteArray& bytes :
       {QByteArray("<office:document-meta xmlns:office=\"x\"><a></b>"), QByteArray("not xml"),
        QByteArray("<root xmlns=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"),
        QByteArray()}) {
    // The trace names the input, since one loop runs the same assertion for every case.
    SCOPED_TRACE(bytes.toStdString());
    EXPECT_THROW(MetaXml::Parse(bytes), Failure);
  }
}

// One parameter: the text handed to set and the keywords it must split into, in order.
struct KeywordCase {
  const char* text;
  std::vector<const char*> keywords;
};

class MetaXmlKeywords : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(MetaXmlKeywords, SplitAtCommasTrimmedWithoutEmpties) {
  // The part starts with one keyword, so the cases check that set replaces the old list; the empty
  // cases must leave no keyword element at all.
  MetaXml meta = MetaXml::Parse(MetaXmlWith("<meta:keyword>old</meta:keyword>"));
  meta.set(engine::Property::Keywords, QString::fromUtf8(GetParam().text));
  QStringList expected;
  for (const char* keyword : GetParam().keywords) expected << QString::fromUtf8(keyword);
  // SplitKeywords on the same text must give the same list, so the element count and the joined
  // read-back below both follow from that one split.
  EXPECT_EQ(engine::SplitKeywords(QString::fromUtf8(GetParam().text)), expected);
  // Each keyword is its own element, read back joined.
  const QByteArray xml = meta.Serialize();
  // One opening tag per keyword proves each keyword is written as its own element and the old one
  // is gone.
  EXPECT_EQ(xml.count("<meta:keyword>"), expected.size()) << xml.toStdString();
  // Read back, the elements join with ", ", so "alpha, beta,gamma" comes back as "alpha, beta,
  // gamma".
  EXPECT_EQ(MetaXml::Parse(xml).value(engine::Property::Keywords), expected.join(", "));
}

// Cases cover blanks and tabs around commas, empty pieces dropped (",,a,," gives only a), no
// keywords at all, blanks inside one keyword, characters that need escaping, and Unicode blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaXmlKeywords,
    ::testing::Values(KeywordCase{"alpha, beta,gamma", {"alpha", "beta", "gamma"}},
                      KeywordCase{"  spaced  ,\ttabbed\t, \n", {"spaced", "tabbed"}},
                      KeywordCase{",,a,,", {"a"}}, KeywordCase{"", {}}, KeywordCase{" , ", {}},
                      KeywordCase{"one keyword with blanks", {"one keyword with blanks"}},
                      KeywordCase{"Ä & <b>, \"q\"", {"Ä & <b>", "\"q\""}},
                      // Unicode blanks are trimmed like spaces, inside too.
                      KeywordCase{"\u00a0x\u00a0,\u2003y z", {"x", "y z"}}));

// Each text is set as title, subject and comments, then a fresh Parse of the serialized bytes must
// return it unchanged: lone carriage returns, CRLF, tabs, doubled and trailing blanks, a literal
// ]]> and an already escaped &amp; all survive, and keywords stay empty.
TEST(MetaXmlSet, TextsSurviveByteForByte) {
  const QString texts[] = {
      QStringLiteral("Line one\nLine two\n\nLine four"),
      QStringLiteral("windows\r\nline ends\rand a lone one"),
      QStringLiteral("\ttabs\tand  double  blanks "),
      QStringLiteral("<tag> & \"quotes\" 'apostrophes' ]]> &amp;"),
      QStringLiteral(" "),
      QStringLiteral("Zürich – 東京 – 🙂"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    MetaXml meta = MetaXml::Parse(MetaXmlWith("<dc:title>old</dc:title>"));
    for (engine::Property property :
         {engine::Property::Title, engine::Property::Subject, engine::Property::Comments})
      meta.set(property, text);
    const MetaXml again = MetaXml::Parse(meta.Serialize());
    ExpectValues(again, {text, text, "", text});
  }
}

TEST(MetaXmlSet, RefusesCharactersXmlCannotCarryAndChangesNothing) {
  MetaXml meta = MetaXml::Parse(MetaXmlWith("<dc:title>old</dc:title>"));
  // Each text holds one character XML cannot carry: a control character, the noncharacter U+FFFE,
  // or an unpaired high surrogate followed by x.
  for (const QString& text : {QStringLiteral("bell\x07"), QString(QChar(0xFFFE)),
                              QString(QChar(0xD800)) + QStringLiteral("x")}) {
    try {
      meta.set(engine::Property::Title, text);
      ADD_FAILURE() << "accepted " << text.toStdString();
    } catch (const Failure& failure) {
      // The message begins with the property's name, here Title.
      EXPECT_TRUE(failure.description().startsWith("The Title text holds a character"))
          << failure.description().toStdString();
    }
  }
  // After three refused calls nothing counts as changed and the old title still reads.
  EXPECT_FALSE(meta.changed());
  EXPECT_EQ(meta.value(engine::Property::Title), "old");
}

// Everything but the properties set (the author among them) is kept:
// namespaces, generator, dates, statistics, user-defined properties, unknown
// elements, comments, the declaration and whitespace.
TEST(MetaXmlSet, ChangesNothingElse) {
  // head and tail hold everything around the four edited elements, so the expected output can be
  // built from them; they include a declaration, a comment, an unknown namespace, a user-defined
  // property, a processing instruction and indenting whitespace.
  const QByteArray head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
      "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:x=\"urn:example:unknown\" "
      "office:version=\"1.3\"><office:meta>\n  <meta:generator>Gen/1.0</meta:generator>\n  ";
  const QByteArray tail =
      "\n  <meta:initial-creator>Ann</meta:initial-creator>"
      "<meta:creation-date>2020-01-02T03:04:05</meta:creation-date>"
      "<meta:editing-cycles>7</meta:editing-cycles>"
      "<meta:document-statistic meta:table-count=\"2\" meta:cell-count=\"10\"/>"
      "<meta:user-defined meta:name=\"Info 1\" meta:value-type=\"float\">1.5</meta:user-defined>"
      "<x:custom x:a=\"1\">keep<?pi data?></x:custom>\n</office:meta></office:document-meta>";
  MetaXml meta = MetaXml::Parse(head +
                                "<dc:title>Old</dc:title><dc:subject>S</dc:subject>"
                                "<meta:keyword>k1</meta:keyword><meta:keyword>k2</meta:keyword>"
                                "<dc:description>D</dc:description>" +
                                tail);
  meta.set(engine::Property::Title, "New");
  // An empty subject removes the dc:subject element; the expected bytes below have no subject at
  // all.
  meta.set(engine::Property::Subject, "");
  // "x, y" replaces both old keyword elements with two new ones at the place the old ones held.
  meta.set(engine::Property::Keywords, "x, y");
  meta.set(engine::Property::Comments, "D");  // unchanged
  // The author goes into meta:initial-creator, so Ann becomes Bea in place and history reports the
  // new name.
  meta.set(engine::Property::Author, "Bea");
  EXPECT_EQ(meta.history(HistoryItem::InitialCreator), "Bea");
  // Expected: new title, no subject, two keywords, the description as it was, and the tail with
  // only Ann swapped for Bea.
  EXPECT_EQ(meta.Serialize().toStdString(),
            (head +
             "<dc:title>New</dc:title><meta:keyword>x</meta:keyword>"
             "<meta:keyword>y</meta:keyword><dc:description>D</dc:description>" +
             QByteArray(tail).replace(">Ann<", ">Bea<"))
                .toStdString());
  // An empty author removes the element, and only it.
  meta.set(engine::Property::Author, "");
  EXPECT_FALSE(meta.Serialize().contains("initial-creator"));
  // Everything after the removed creator survives byte for byte, including the newline and indent
  // that stood before it.
  EXPECT_TRUE(meta.Serialize().endsWith(
      "\n  <meta:creation-date>2020-01-02T03:04:05</meta:creation-date>"
      "<meta:editing-cycles>7</meta:editing-cycles>"
      "<meta:document-statistic meta:table-count=\"2\" meta:cell-count=\"10\"/>"
      "<meta:user-defined meta:name=\"Info 1\" meta:value-type=\"float\">1.5</meta:user-defined>"
      "<x:custom x:a=\"1\">keep<?pi data?></x:custom>\n</office:meta></office:document-meta>"));
}

// Setting each property to the value it reads leaves changed false, even the keywords, which read
// as "a, b, c" from two elements, and the empty self-closed subject.
TEST(MetaXmlSet, TheSameValuesChangeNothing) {
  const QByteArray source = MetaXmlWith(
      "<dc:title>T</dc:title><meta:keyword>a, b</meta:keyword><meta:keyword>c</meta:keyword>"
      "<dc:subject/>");
  MetaXml meta = MetaXml::Parse(source);
  const Values values = Read(meta);
  meta.set(engine::Property::Title, values.title);
  meta.set(engine::Property::Subject, values.subject);
  meta.set(engine::Property::Keywords, values.keywords);
  meta.set(engine::Property::Comments, values.description);
  EXPECT_FALSE(meta.changed());
}

// Keywords one by one: one that holds a comma is read and written whole, and
// the same list again changes nothing.
TEST(MetaXmlSet, KeywordsOneByOneKeepACommaInside) {
  MetaXml meta = MetaXml::Parse(
      MetaXmlWith("<meta:keyword>plan</meta:keyword><meta:keyword>a, b</meta:keyword>"));
  // keywords returns each element whole, so "a, b" stays one keyword here while value would join
  // it with the rest.
  EXPECT_EQ(meta.keywords(), (QStringList{"plan", "a, b"}));
  meta.setKeywords({"plan", "a, b"});
  EXPECT_FALSE(meta.changed());
  // A different list marks the part changed, and each keyword, commas and all, reads back as one
  // element.
  meta.setKeywords({"a, b", "new, too"});
  EXPECT_TRUE(meta.changed());
  const MetaXml back = MetaXml::Parse(meta.Serialize());
  EXPECT_EQ(back.keywords(), (QStringList{"a, b", "new, too"}));
  // A control character in any keyword throws, and the list stays what it was before the call.
  EXPECT_THROW(meta.setKeywords({"bad\x01"}), Failure);
  EXPECT_EQ(meta.keywords(), (QStringList{"a, b", "new, too"}));
}

TEST(MetaXmlSet, NewElementsUseThePrefixesInScopeOrDeclareTheirOwn) {
  // dc is not declared and "dc" means something else here; meta uses "m".
  MetaXml meta = MetaXml::Parse(
      "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:dc=\"urn:example:other\" xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\">"
      "<office:meta/></office:document-meta>");
  // The dc prefix in scope means another URI, so the title must declare its own prefix, dc1, on
  // the element; the keyword reuses m, already bound to the meta namespace.
  meta.set(engine::Property::Title, "T");
  meta.set(engine::Property::Keywords, "k");
  const QByteArray xml = meta.Serialize();
  EXPECT_TRUE(
      xml.contains("<dc1:title xmlns:dc1=\"http://purl.org/dc/elements/1.1/\">T</dc1:title>"))
      << xml.toStdString();
  EXPECT_TRUE(xml.contains("<m:keyword>k</m:keyword>")) << xml.toStdString();
  ExpectValues(MetaXml::Parse(xml), {"T", "", "k", ""});
}

// A self-closed document-meta has no office:meta; setting a property creates one, and the root's
// version attribute is kept.
TEST(MetaXmlSet, AnEmptyDocumentMetaGetsAnOfficeMeta) {
  MetaXml meta = MetaXml::Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.1\"/>");
  meta.set(engine::Property::Comments, "C");
  ExpectValues(MetaXml::Parse(meta.Serialize()), {"", "", "", "C"});
  EXPECT_TRUE(meta.Serialize().contains("office:version=\"1.1\""));
}

// Of two titles only the first is read; after set only one title element is left, holding the new
// value.
TEST(MetaXmlSet, DuplicatesOfASingleProperty) {
  MetaXml meta = MetaXml::Parse(MetaXmlWith("<dc:title>A</dc:title><dc:title>B</dc:title>"));
  EXPECT_EQ(meta.value(engine::Property::Title), "A");
  meta.set(engine::Property::Title, "C");
  const QByteArray xml = meta.Serialize();
  EXPECT_EQ(xml.count("title>"), 2) << xml.toStdString();  // one element, open and close
  EXPECT_EQ(MetaXml::Parse(xml).value(engine::Property::Title), "C");
}

// The ISO-8859-1 byte decodes to é; after an edit the part is written with a UTF-8 declaration and
// still reads back the same subject.
TEST(MetaXmlSet, AnotherEncodingIsWrittenAsUtf8) {
  MetaXml meta = MetaXml::Parse(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><office:document-meta "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta><dc:subject>caf\xE9</dc:subject>"
      "</office:meta></office:document-meta>");
  EXPECT_EQ(meta.value(engine::Property::Subject), QString::fromUtf8("café"));
  meta.set(engine::Property::Title, "T");
  const QByteArray xml = meta.Serialize();
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.toStdString();
  ExpectValues(MetaXml::Parse(xml), {"T", QString::fromUtf8("café"), "", ""});
}

// Empty counts as changed from the start. "a,b" reads back as "a, b", and an empty version string
// leaves out office:version altogether.
TEST(MetaXmlEmpty, IsAMetaXmlWithTheVersionAndTheValues) {
  MetaXml meta = MetaXml::Empty("1.2");
  EXPECT_TRUE(meta.changed());
  meta.set(engine::Property::Keywords, "a,b");
  const QByteArray xml = meta.Serialize();
  EXPECT_TRUE(xml.contains("office:version=\"1.2\"")) << xml.toStdString();
  ExpectValues(MetaXml::Parse(xml), {"", "", "a, b", ""});
  EXPECT_FALSE(MetaXml::Empty("").Serialize().contains("office:version"));
}

// A field nobody asked to change keeps its bytes: a reference to an entity
// the DOCTYPE declares would come back as the text "&amp;xxe;", so such a
// part is not rewritten; text that merely reads "&xxe;" is kept as it was.
TEST(MetaXmlEntities, DeclaredEntitiesAreNeverWrittenBackAsText) {
  // A DOCTYPE declaring entity xxe is inserted after the XML declaration, and dc:creator refers to
  // it.
  const QByteArray declared =
      QByteArray(MetaXmlWith("<dc:title>T</dc:title><dc:creator>&xxe;</dc:creator>"))
          .replace("?>\n", "?>\n<!DOCTYPE office:document-meta [<!ENTITY xxe \"Ann\">]>\n");
  MetaXml meta = MetaXml::Parse(declared);
  // Only the title changes, yet Serialize must throw, because rewriting the untouched creator
  // would turn the reference into escaped text.
  meta.set(engine::Property::Title, QStringLiteral("New"));
  try {
    meta.Serialize();
    ADD_FAILURE() << "rewritten";
  } catch (const Failure& failure) {
    EXPECT_TRUE(failure.description().contains("refers to entities that its DOCTYPE declares"))
        << failure.description().toStdString();
  }

  // Here the creator is escaped text that only looks like a reference, so it is written back
  // exactly as it was.
  MetaXml text =
      MetaXml::Parse(MetaXmlWith("<dc:title>T</dc:title><dc:creator>&amp;xxe;</dc:creator>"));
  text.set(engine::Property::Title, QStringLiteral("New"));
  EXPECT_TRUE(text.Serialize().contains("<dc:creator>&amp;xxe;</dc:creator>"));
}

}  // namespace
}  // namespace vm::engines::builtin
