/*
 * Defines where docProps/core.xml keeps each property. CoreXml is built from bytes or from a fixed
 * empty document; reading and setting then go through the PropertyPart base, driven by the
 * kOfficeOpenXmlCore table.
 */
#include "engines/builtin/xml/CoreXml.h"

#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {

// With no parent, the properties are direct children of the root. dc:creator serves both Author
// and InitialCreator, so setting the author changes what the history reads as the initial creator.
const PropertyFormat kOfficeOpenXmlCore{
    .parent = std::nullopt,
    .properties =
        {
            {engine::Property::Title, {kDcNs, "dc", "title"}},
            {engine::Property::Subject, {kDcNs, "dc", "subject"}},
            {engine::Property::Keywords, {kCorePropertiesNs, "cp", "keywords"}},
            {engine::Property::Comments, {kDcNs, "dc", "description"}},
            {engine::Property::Author, {kDcNs, "dc", "creator"}},
        },
    .keywords = KeywordStorage::OneText,
    .history =
        {
            {HistoryItem::InitialCreator, {kDcNs, "dc", "creator"}},
            {HistoryItem::CreationDate, {kDcTermsNs, "dcterms", "created"}},
            {HistoryItem::Creator, {kCorePropertiesNs, "cp", "lastModifiedBy"}},
            {HistoryItem::Date, {kDcTermsNs, "dcterms", "modified"}},
        },
};

CoreXml CoreXml::Parse(const QByteArray& bytes) {
  CoreXml core;
  // Passes the namespace and local name the root must have, along with the words a failure uses
  // for the part and for that root.
  core.PropertyPart::Parse(
      bytes, QStringLiteral("docProps/core.xml, which holds the document's properties,"),
      kCorePropertiesNs, "coreProperties", "a cp:coreProperties");
  return core;
}

CoreXml CoreXml::Empty() {
  CoreXml core;
  // The empty document declares the cp, dc and dcterms prefixes that the table's elements use.
  core.file_->Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"></cp:coreProperties>",
      QStringLiteral("core.xml"));
  core.Attach();
  return core;
}

}  // namespace vm::engines::builtin
