/*
 * Reads and edits the cp:coreProperties part of an Office Open XML package through a parsed XML
 * tree. Parse takes existing bytes and requires the right root element, while Empty starts from a
 * root with no properties. value and history read the text of a root child element, set writes,
 * replaces or removes one and records that something changed, and Serialize gives the tree back as
 * bytes.
 */
#include "engines/builtin/CoreXml.h"

#include "engine/Keywords.h"
#include "engines/builtin/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// Author is stored as dc:creator, the same element history reads for InitialCreator.
ElementName NameOf(MetaProperty property) {
  switch (property) {
    case MetaProperty::Title:
      return {kDcNs, "dc", "title"};
    case MetaProperty::Subject:
      return {kDcNs, "dc", "subject"};
    case MetaProperty::Keywords:
      return {kCorePropertiesNs, "cp", "keywords"};
    case MetaProperty::Description:
      return {kDcNs, "dc", "description"};
    case MetaProperty::Author:
      return {kDcNs, "dc", "creator"};
  }
  // Reached only for a value outside the enumeration.
  return {kDcNs, "dc", "title"};
}

}  // namespace

CoreXml::CoreXml() : file_(std::make_unique<XmlFile>()) {}
CoreXml::CoreXml(CoreXml&&) noexcept = default;
CoreXml& CoreXml::operator=(CoreXml&&) noexcept = default;
CoreXml::~CoreXml() = default;

CoreXml CoreXml::Parse(const QByteArray& bytes) {
  CoreXml core;
  const QString what = QStringLiteral("docProps/core.xml, which holds the document's properties,");
  core.file_->Parse(bytes, what);
  // A parse failure from XmlFile propagates; a well-formed file with another root is refused here.
  if (!IsElement(core.file_->root(), kCorePropertiesNs, "coreProperties"))
    throw Failure(QStringLiteral("%1 does not begin with a cp:coreProperties element.").arg(what));
  return core;
}

CoreXml CoreXml::Empty() {
  CoreXml core;
  // The root declares every namespace prefix the properties use, so elements added later get their
  // prefixes.
  core.file_->Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"></cp:coreProperties>",
      QStringLiteral("core.xml"));
  return core;
}

QString CoreXml::value(MetaProperty property) const {
  const ElementName name = NameOf(property);
  return ElementText(FindChild(file_->root(), name.ns, name.local));
}

QString CoreXml::history(HistoryItem item) const {
  // Indexed by int(item), so the order must follow HistoryItem: InitialCreator, CreationDate,
  // Creator, Date.
  static const ElementName names[] = {{kDcNs, "dc", "creator"},
                                      {kDcTermsNs, "dcterms", "created"},
                                      {kCorePropertiesNs, "cp", "lastModifiedBy"},
                                      {kDcTermsNs, "dcterms", "modified"}};
  const ElementName& name = names[int(item)];
  return ElementText(FindChild(file_->root(), name.ns, name.local));
}

void CoreXml::set(MetaProperty property, const QString& given) {
  // Throws before the tree is touched, so a refused text changes nothing.
  MetaXml::CheckStorable(property, given);
  // Keywords are split and joined again, so two spellings that split into the same list compare
  // equal below.
  const QString text = property == MetaProperty::Keywords
                           ? engine::JoinKeywords(engine::SplitKeywords(given))
                           : given;
  // An equal text leaves the tree and changed_ as they were.
  if (text == value(property)) return;
  const ElementName name = NameOf(property);
  pugi::xml_node root = file_->root();
  pugi::xml_node element = FindChild(root, name.ns, name.local);
  if (text.isEmpty()) {
    // Every matching element is removed, duplicates included.
    while (element) {
      root.remove_child(element);
      element = FindChild(root, name.ns, name.local);
    }
  } else {
    if (!element) {
      // Appended under a placeholder name, which SetElementName then replaces with the prefixed
      // name; when duplicates exist, only the first gets the text.
      element = root.append_child("_");
      SetElementName(element, name);
    }
    SetElementText(element, text);
  }
  changed_ = true;
}

QByteArray CoreXml::Serialize() const { return file_->Serialize(); }

}  // namespace vm::engines::builtin
