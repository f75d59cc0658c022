#include "engines/builtin/xml/CoreXml.h"

#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {

const PropertyFormat kOfficeOpenXmlCore{
    .parent = std::nullopt,
    .properties =
        {
            {MetaProperty::Title, {kDcNs, "dc", "title"}},
            {MetaProperty::Subject, {kDcNs, "dc", "subject"}},
            {MetaProperty::Keywords, {kCorePropertiesNs, "cp", "keywords"}},
            {MetaProperty::Description, {kDcNs, "dc", "description"}},
            {MetaProperty::Author, {kDcNs, "dc", "creator"}},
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

CoreXml::CoreXml() : file_(std::make_unique<XmlFile>()) {}
CoreXml::CoreXml(CoreXml&&) noexcept = default;
CoreXml& CoreXml::operator=(CoreXml&&) noexcept = default;
CoreXml::~CoreXml() = default;

CoreXml CoreXml::Parse(const QByteArray& bytes) {
  CoreXml core;
  const QString what = QStringLiteral("docProps/core.xml, which holds the document's properties,");
  core.file_->Parse(bytes, what);
  if (!IsElement(core.file_->root(), kCorePropertiesNs, "coreProperties"))
    throw Failure(QStringLiteral("%1 does not begin with a cp:coreProperties element.").arg(what));
  core.properties_ = ElementProperties(kOfficeOpenXmlCore, core.file_->root());
  return core;
}

CoreXml CoreXml::Empty() {
  CoreXml core;
  core.file_->Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"></cp:coreProperties>",
      QStringLiteral("core.xml"));
  core.properties_ = ElementProperties(kOfficeOpenXmlCore, core.file_->root());
  return core;
}

QString CoreXml::value(MetaProperty property) const { return properties_.value(property); }

QString CoreXml::history(HistoryItem item) const { return properties_.history(item); }

void CoreXml::set(MetaProperty property, const QString& text) {
  if (properties_.set(property, text)) changed_ = true;
}

QByteArray CoreXml::Serialize() const { return file_->Serialize(); }

}  // namespace vm::engines::builtin
