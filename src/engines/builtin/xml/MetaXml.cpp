/*
 * Gives an OpenDocument document's properties from either a package's meta.xml or the whole of a
 * flat file, using the kOpenDocumentMeta table through PropertyPart. Parse and ParseFlat differ
 * only in the root element they require. Empty builds a minimal tree for a package that has no
 * meta.xml. Custom properties are meta:user-defined elements under office:meta, read and written
 * here directly, with each value type mapped through kValueTypes.
 */
#include "engines/builtin/xml/MetaXml.h"

#include <vector>

#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// OpenDocument's value types for each custom type.
constexpr std::pair<engine::CustomType, const char*> kValueTypes[] = {
    {engine::CustomType::Text, "string"},
    {engine::CustomType::Number, "float"},
    {engine::CustomType::Date, "date"},
    {engine::CustomType::Boolean, "boolean"},
    {engine::CustomType::Duration, "time"}};

// A value type that is not in the table, or an absent attribute, reads as Text.
engine::CustomType TypeOfValueType(const QByteArray& valueType) {
  for (const auto& [type, name] : kValueTypes)
    if (valueType == name) return type;
  return engine::CustomType::Text;
}

// A type without a row is written as "string".
const char* ValueTypeOf(engine::CustomType type) {
  for (const auto& [each, name] : kValueTypes)
    if (each == type) return name;
  return "string";
}

QString UserDefinedName(const pugi::xml_node& element) {
  return QString::fromUtf8(FindAttribute(element, kMetaNs, "name").value());
}

// Both the name and the text are checked for unstorable characters before the name's emptiness; a
// name of blanks only counts as empty.
void CheckCustomStorable(const QString& name, const QString& text) {
  for (const QString& each : {name, text})
    if (FindUnstorableCharacter(each) >= 0)
      throw Failure(QStringLiteral("The custom property \"%1\" holds a character that a "
                                   "document cannot store.")
                        .arg(name));
  if (name.trimmed().isEmpty()) throw Failure(QStringLiteral("A custom property needs a name."));
}

}  // namespace

// Author and InitialCreator name the same element, so setting Author also changes what
// history(InitialCreator) reads.
const PropertyFormat kOpenDocumentMeta{
    .parent = ElementName{kOfficeNs, "office", "meta"},
    .properties =
        {
            {engine::Property::Title, {kDcNs, "dc", "title"}},
            {engine::Property::Subject, {kDcNs, "dc", "subject"}},
            {engine::Property::Keywords, {kMetaNs, "meta", "keyword"}},
            {engine::Property::Comments, {kDcNs, "dc", "description"}},
            {engine::Property::Author, {kMetaNs, "meta", "initial-creator"}},
        },
    .keywords = KeywordStorage::ElementEach,
    .history =
        {
            {HistoryItem::InitialCreator, {kMetaNs, "meta", "initial-creator"}},
            {HistoryItem::CreationDate, {kMetaNs, "meta", "creation-date"}},
            {HistoryItem::Creator, {kDcNs, "dc", "creator"}},
            {HistoryItem::Date, {kDcNs, "dc", "date"}},
        },
};

// The root must be office:document-meta; the text passed as what begins any failure message.
MetaXml MetaXml::Parse(const QByteArray& bytes) {
  MetaXml meta;
  meta.PropertyPart::Parse(bytes,
                           QStringLiteral("meta.xml, which holds the document's properties,"),
                           kOfficeNs, "document-meta", "an office:document-meta");
  return meta;
}

// The office:meta in an office:document is a child of its root, just as it is in meta.xml.
MetaXml MetaXml::ParseFlat(const QByteArray& bytes) {
  MetaXml meta;
  meta.PropertyPart::Parse(bytes, QStringLiteral("The flat OpenDocument file"), kOfficeNs,
                           "document", "an office:document");
  return meta;
}

// Attach runs only after office:meta exists, so properties_ finds it. changed_ is set so the part
// is written even when no property is set.
MetaXml MetaXml::Empty(const QString& version) {
  MetaXml meta;
  pugi::xml_node declaration = meta.file_->doc().append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = meta.file_->doc().append_child("office:document-meta");
  root.append_attribute("xmlns:office") = kOfficeNs;
  root.append_attribute("xmlns:meta") = kMetaNs;
  root.append_attribute("xmlns:dc") = kDcNs;
  if (!version.isEmpty()) root.append_attribute("office:version") = version.toUtf8().constData();
  root.append_child("office:meta");
  meta.Attach();
  meta.changed_ = true;
  return meta;
}

// No office:meta gives no children, and so an empty list.
engine::CustomProperties MetaXml::custom() const {
  engine::CustomProperties properties;
  for (const pugi::xml_node& element : Children(metaElement(), {kMetaNs, "meta", "user-defined"}))
    properties.emplace_back(
        UserDefinedName(element),
        engine::CustomValue{TypeOfValueType(FindAttribute(element, kMetaNs, "value-type").value()),
                            ElementText(element)});
  return properties;
}

void MetaXml::setCustom(const QString& name, const std::optional<engine::CustomValue>& value) {
  // The check comes first, so a throw leaves the tree as it was.
  if (value) CheckCustomStorable(name, value->text);
  const std::optional<engine::CustomValue> old = engine::FindCustom(custom(), name);
  // A value that is already stored, or the removal of a name that is absent, returns before
  // office:meta could be made.
  if (old == value) return;
  pugi::xml_node meta = properties_.ensureParent();
  const ElementName userDefined{kMetaNs, "meta", "user-defined"};
  std::vector<pugi::xml_node> same;
  // Every element with that name is gathered. The first is rewritten and the rest removed: three
  // "Client" elements with a new value leave one.
  for (const pugi::xml_node& element : Children(meta, userDefined))
    if (UserDefinedName(element) == name) same.push_back(element);
  if (value) {
    // A new element goes last in office:meta and is the only one that gets a name attribute.
    pugi::xml_node element = same.empty() ? NewElement(meta, userDefined, {}) : same.front();
    if (same.empty()) {
      const QByteArray prefix = PrefixFor(element, kMetaNs, "meta");
      element.append_attribute((prefix + ":name").constData()) = name.toUtf8().constData();
    }
    // value-type is rewritten on each set and is added when the element has none.
    pugi::xml_attribute type = FindAttribute(element, kMetaNs, "value-type");
    if (!type) {
      const QByteArray prefix = PrefixFor(element, kMetaNs, "meta");
      type = element.append_attribute((prefix + ":value-type").constData());
    }
    type.set_value(ValueTypeOf(value->type));
    SetElementText(element, value->text);
    if (!same.empty()) same.erase(same.begin());
  }
  // With no value, same still holds every match, so all of them are removed.
  for (const pugi::xml_node& element : same) meta.remove_child(element);
  changed_ = true;
}

}  // namespace vm::engines::builtin
