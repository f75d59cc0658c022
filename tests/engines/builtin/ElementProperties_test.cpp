// What the property parts of every format do alike, through one helper: one
// element left where a file had several, the keywords compared as keywords,
// and no change where a set gives what the file already says.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "engine/Keywords.h"
#include "engines/builtin/Packages.h"
#include "engines/builtin/xml/CoreXml.h"
#include "engines/builtin/xml/MetaXml.h"

namespace vm::engines::builtin {
namespace {

// Wraps content in a cp:coreProperties root that declares the cp and dc namespaces. It is the
// core.xml counterpart of test::MetaXmlWith.
QByteArray CoreXmlWith(const QByteArray& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         content + "</cp:coreProperties>";
}

// One format: its part with the given title elements and keywords.
struct Format {
  const char* name;
  // Builds a part's bytes; titles is inserted raw, and keywords are written the way the format
  // stores them.
  std::function<QByteArray(const QByteArray& titles, const QStringList& keywords)> file;
  // Turns bytes into the PropertyPart under test, so both formats go through the same interface.
  std::function<std::unique_ptr<PropertyPart>(const QByteArray&)> parse;
};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

const Format kFormats[] = {
    {"meta.xml",
     [](const QByteArray& titles, const QStringList& keywords) {
       // meta.xml holds one meta:keyword element per keyword.
       QByteArray content = titles;
       for (const QString& keyword : keywords)
         content += "<meta:keyword>" + keyword.toUtf8() + "</meta:keyword>";
       return test::MetaXmlWith(content);
     },
     [](const QByteArray& bytes) -> std::unique_ptr<PropertyPart> {
       return std::make_unique<MetaXml>(MetaXml::Parse(bytes));
     }},
    {"core.xml",
     [](const QByteArray& titles, const QStringList& keywords) {
       // Separated as another program might: no blank after the comma.
       return CoreXmlWith(titles + "<cp:keywords>" + keywords.join(',').toUtf8() +
                          "</cp:keywords>");
     },
     [](const QByteArray& bytes) -> std::unique_ptr<PropertyPart> {
       return std::make_unique<CoreXml>(CoreXml::Parse(bytes));
     }},
};

class ElementPropertiesTest : public ::testing::TestWithParam<Format> {};

// With two dc:title elements the first is read. A set must write exactly one element holding the
// new value, and it must parse back as that value.
TEST_P(ElementPropertiesTest, ASetLeavesOneElementWhereThereWereSeveral) {
  const Format& format = GetParam();
  std::unique_ptr<PropertyPart> part =
      format.parse(format.file("<dc:title>first</dc:title><dc:title>second</dc:title>", {}));
  EXPECT_EQ(part->value(engine::Property::Title), "first");
  part->set(engine::Property::Title, QStringLiteral("New"));
  const QByteArray written = part->Serialize();
  EXPECT_EQ(written.count("<dc:title>"), 1) << written.toStdString();
  EXPECT_EQ(format.parse(written)->value(engine::Property::Title), "New");
}

TEST_P(ElementPropertiesTest, WhatTheFileAlreadySaysChangesNothing) {
  const Format& format = GetParam();
  // The file's title is "Same" and its keywords are alpha and beta. Each case starts from a new
  // parse of these bytes.
  const QByteArray file = format.file("<dc:title>Same</dc:title>", {"alpha", "beta"});
  struct Case {
    engine::Property property;
    const char* text;
    bool changes;
  };
  const Case cases[] = {
      {engine::Property::Title, "Same", false},
      {engine::Property::Title, "Other", true},
      // The same keywords, however they are separated, are no change.
      {engine::Property::Keywords, "alpha, beta", false},
      {engine::Property::Keywords, " alpha ,beta, ", false},
      {engine::Property::Keywords, "beta, alpha", true},
      {engine::Property::Keywords, "alpha", true},
      {engine::Property::Subject, "", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(format.name) + ": " + each.text);
    std::unique_ptr<PropertyPart> part = format.parse(file);
    part->set(each.property, QString::fromUtf8(each.text));
    EXPECT_EQ(part->changed(), each.changes);
    // keywords() gives the new split only after a keyword change. Otherwise it keeps the file's
    // list.
    EXPECT_EQ(part->keywords(), each.property == engine::Property::Keywords && each.changes
                                    ? engine::SplitKeywords(QString::fromUtf8(each.text))
                                    : QStringList({"alpha", "beta"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ElementPropertiesTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           // Index 0 is meta.xml, as listed in kFormats.
                           return info.index == 0 ? "OpenDocument" : "OfficeOpenXml";
                         });

}  // namespace
}  // namespace vm::engines::builtin
