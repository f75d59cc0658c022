/*
 * Holds a document's metadata as a parsed XML tree, either a package's meta.xml or a whole flat
 * document, and reads and edits the standard properties, keywords, history items and user-defined
 * properties in its office:meta element. meta_ is that element, or null when the file has none;
 * readers then give empty results, and each writer creates it through ensureMetaElement only once
 * a change is really made. The writers check any given text first and throw before touching the
 * tree, return early when nothing would change, and otherwise set changed_, which tells owners
 * whether Serialize's output is needed.
 */
#include "engines/builtin/MetaXml.h"

#include <vector>

#include "engine/Keywords.h"
#include "engines/builtin/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// Keywords map to meta:keyword, each element holding one keyword, and Author to
// meta:initial-creator, the element that is also the first entry of history's table.
ElementName NameOf(MetaProperty property) {
  switch (property) {
    case MetaProperty::Title:
      return {kDcNs, "dc", "title"};
    case MetaProperty::Subject:
      return {kDcNs, "dc", "subject"};
    case MetaProperty::Keywords:
      return {kMetaNs, "meta", "keyword"};
    case MetaProperty::Description:
      return {kDcNs, "dc", "description"};
    case MetaProperty::Author:
      return {kMetaNs, "meta", "initial-creator"};
  }
  // Reached only for a value outside the enumerators; it falls back to dc:title.
  return {kDcNs, "dc", "title"};
}

// Only direct children are collected, in document order; a null parent gives an empty list, so
// readers may pass a missing meta_.
std::vector<pugi::xml_node> Children(const pugi::xml_node& parent, const ElementName& name) {
  std::vector<pugi::xml_node> found;
  if (!parent) return found;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (IsElement(child, name.ns, name.local)) found.push_back(child);
  return found;
}

// A new element named in ns, placed before `before` (or last when it is null).
pugi::xml_node NewElement(pugi::xml_node parent, const ElementName& name, pugi::xml_node before) {
  // The child is made under a placeholder name and then renamed by SetElementName.
  pugi::xml_node element =
      before ? parent.insert_child_before("_", before) : parent.append_child("_");
  SetElementName(element, name);
  return element;
}

// OpenDocument's value types for each custom type.
constexpr std::pair<engine::CustomType, const char*> kValueTypes[] = {
    {engine::CustomType::Text, "string"},
    {engine::CustomType::Number, "float"},
    {engine::CustomType::Date, "date"},
    {engine::CustomType::Boolean, "boolean"},
    {engine::CustomType::Duration, "time"}};

// An unknown or missing value type reads as Text, just as ValueTypeOf writes "string" for a type
// missing from the table.
engine::CustomType TypeOfValueType(const QByteArray& valueType) {
  for (const auto& [type, name] : kValueTypes)
    if (valueType == name) return type;
  return engine::CustomType::Text;
}

const char* ValueTypeOf(engine::CustomType type) {
  for (const auto& [each, name] : kValueTypes)
    if (each == type) return name;
  return "string";
}

QString UserDefinedName(const pugi::xml_node& element) {
  return QString::fromUtf8(FindAttribute(element, kMetaNs, "name").value());
}

void CheckCustomStorable(const QString& name, const QString& text) {
  // The name and the text are checked for unstorable characters before the blank-name test, so a
  // blank name holding such a character reports the character.
  for (const QString& each : {name, text})
    if (FindUnstorableCharacter(each) >= 0)
      throw Failure(QStringLiteral("The custom property \"%1\" holds a character that a "
                                   "document cannot store.")
                        .arg(name));
  if (name.trimmed().isEmpty()) throw Failure(QStringLiteral("A custom property needs a name."));
}

}  // namespace

QString MetaPropertyName(MetaProperty property) {
  switch (property) {
    case MetaProperty::Title:
      return QStringLiteral("Title");
    case MetaProperty::Subject:
      return QStringLiteral("Subject");
    case MetaProperty::Keywords:
      return QStringLiteral("KeyWords");
    case MetaProperty::Description:
      return QStringLiteral("Description");
    case MetaProperty::Author:
      return QStringLiteral("Author");
  }
  return {};
}

// Each MetaXml owns its XmlFile through a pointer, so a move hands over the tree and meta_ keeps
// pointing into it.
MetaXml::MetaXml() : file_(std::make_unique<XmlFile>()) {}
MetaXml::MetaXml(MetaXml&&) noexcept = default;
MetaXml& MetaXml::operator=(MetaXml&&) noexcept = default;
MetaXml::~MetaXml() = default;

MetaXml MetaXml::Parse(const QByteArray& bytes) {
  MetaXml meta;
  const QString what = QStringLiteral("meta.xml, which holds the document's properties,");
  meta.file_->Parse(bytes, what);
  if (!IsElement(meta.file_->root(), kOfficeNs, "document-meta"))
    throw Failure(
        QStringLiteral("%1 does not begin with an office:document-meta element.").arg(what));
  // meta_ may be null here; the file still opens, and the first real change creates the element.
  meta.meta_ = FindChild(meta.file_->root(), kOfficeNs, "meta");
  return meta;
}

MetaXml MetaXml::ParseFlat(const QByteArray& bytes) {
  MetaXml meta;
  const QString what = QStringLiteral("The flat OpenDocument file");
  meta.file_->Parse(bytes, what);
  if (!IsElement(meta.file_->root(), kOfficeNs, "document"))
    throw Failure(QStringLiteral("%1 does not begin with an office:document element.").arg(what));
  meta.meta_ = FindChild(meta.file_->root(), kOfficeNs, "meta");
  return meta;
}

pugi::xml_node MetaXml::root() const { return file_->root(); }

// changed_ starts true so that a package without meta.xml gets this one written on its first save,
// even when nothing was set.
MetaXml MetaXml::Empty(const QString& version) {
  MetaXml meta;
  pugi::xml_node declaration = meta.file_->doc().append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = meta.file_->doc().append_child("office:document-meta");
  root.append_attribute("xmlns:office") = kOfficeNs;
  root.append_attribute("xmlns:meta") = kMetaNs;
  root.append_attribute("xmlns:dc") = kDcNs;
  // office:version is written only when a version was given.
  if (!version.isEmpty()) root.append_attribute("office:version") = version.toUtf8().constData();
  meta.meta_ = root.append_child("office:meta");
  meta.changed_ = true;
  return meta;
}

pugi::xml_node MetaXml::metaElement() const { return meta_; }

pugi::xml_node MetaXml::ensureMetaElement() {
  // A new office:meta is appended as the root's last child; a flat file's save instead puts it
  // right after the root's start tag, since FlatOdf serializes only this element.
  if (!meta_) meta_ = NewElement(file_->root(), {kOfficeNs, "office", "meta"}, {});
  return meta_;
}

QString MetaXml::value(MetaProperty property) const {
  const ElementName name = NameOf(property);
  // Other properties read the first matching child; keywords come joined from every meta:keyword
  // element.
  if (property != MetaProperty::Keywords)
    return meta_ ? ElementText(FindChild(meta_, name.ns, name.local)) : QString();
  return engine::JoinKeywords(keywords());
}

QStringList MetaXml::keywords() const {
  QStringList keywords;
  for (const pugi::xml_node& element : Children(metaElement(), NameOf(MetaProperty::Keywords)))
    keywords << ElementText(element);
  return keywords;
}

void MetaXml::setKeywords(const QStringList& keywords) {
  // Every keyword is checked before the tree is touched, so a failure changes nothing.
  for (const QString& keyword : keywords) CheckStorable(MetaProperty::Keywords, keyword);
  if (keywords == this->keywords()) return;
  const ElementName name = NameOf(MetaProperty::Keywords);
  pugi::xml_node meta = ensureMetaElement();
  const std::vector<pugi::xml_node> old = Children(meta, name);
  // New keywords go before the first old one, keeping its place, and the old ones are then
  // removed; with none, they are appended. For old [a, b] and new [c], c goes in before a, then a
  // and b are removed.
  const pugi::xml_node anchor = old.empty() ? pugi::xml_node() : old.front();
  for (const QString& keyword : keywords) SetElementText(NewElement(meta, name, anchor), keyword);
  for (const pugi::xml_node& element : old) meta.remove_child(element);
  changed_ = true;
}

QString MetaXml::history(HistoryItem item) const {
  static const ElementName names[] = {{kMetaNs, "meta", "initial-creator"},
                                      {kMetaNs, "meta", "creation-date"},
                                      {kDcNs, "dc", "creator"},
                                      {kDcNs, "dc", "date"}};
  // The item's integer value indexes this table, so its order must match HistoryItem's: initial
  // creator, creation date, creator, date.
  const ElementName& name = names[int(item)];
  return meta_ ? ElementText(FindChild(meta_, name.ns, name.local)) : QString();
}

void MetaXml::CheckStorable(MetaProperty property, const QString& text) {
  // If FindUnstorableCharacter reports index 2 holding character 0x7, the message says "U+0007 at
  // position 3": upper-case hex padded to four digits, position counted from 1.
  const qsizetype bad = FindUnstorableCharacter(text);
  if (bad < 0) return;
  throw Failure(QStringLiteral("The %1 text holds a character that a document cannot store "
                               "(U+%2 at position %3).")
                    .arg(MetaPropertyName(property))
                    .arg(QString::number(uint(text.at(bad).unicode()), 16)
                             .toUpper()
                             .rightJustified(4, QLatin1Char('0')))
                    .arg(bad + 1));
}

void MetaXml::set(MetaProperty property, const QString& text) {
  CheckStorable(property, text);
  // Setting the current text again, or empty text where the element is missing, leaves changed_ as
  // it was.
  if (text == value(property)) return;
  // The text is split by the keyword rule and stored as one element per keyword.
  if (property == MetaProperty::Keywords) return setKeywords(engine::SplitKeywords(text));

  const ElementName name = NameOf(property);
  pugi::xml_node meta = ensureMetaElement();
  const std::vector<pugi::xml_node> old = Children(meta, name);
  // Empty text removes every matching element rather than leaving an empty one.
  if (text.isEmpty()) {
    // An empty property is not written at all, as the office does.
    for (const pugi::xml_node& element : old) meta.remove_child(element);
  } else {
    // The first existing element is reused, keeping its place, and any duplicates after it are
    // removed.
    pugi::xml_node element = old.empty() ? NewElement(meta, name, {}) : old.front();
    SetElementText(element, text);
    for (size_t i = 1; i < old.size(); ++i) meta.remove_child(old[i]);
  }
  changed_ = true;
}

engine::CustomProperties MetaXml::custom() const {
  engine::CustomProperties properties;
  // Every meta:user-defined child is listed in document order, including duplicates of a name.
  for (const pugi::xml_node& element : Children(meta_, {kMetaNs, "meta", "user-defined"}))
    properties.emplace_back(
        UserDefinedName(element),
        engine::CustomValue{TypeOfValueType(FindAttribute(element, kMetaNs, "value-type").value()),
                            ElementText(element)});
  return properties;
}

void MetaXml::setCustom(const QString& name, const std::optional<engine::CustomValue>& value) {
  if (value) CheckCustomStorable(name, value->text);
  // nullopt asks for removal; when the stored value already equals the one asked for, nothing
  // changes.
  const std::optional<engine::CustomValue> old = engine::FindCustom(custom(), name);
  if (old == value) return;
  pugi::xml_node meta = ensureMetaElement();
  const ElementName userDefined{kMetaNs, "meta", "user-defined"};
  std::vector<pugi::xml_node> same;
  for (const pugi::xml_node& element : Children(meta, userDefined))
    if (UserDefinedName(element) == name) same.push_back(element);
  if (value) {
    pugi::xml_node element = same.empty() ? NewElement(meta, userDefined, {}) : same.front();
    // meta:name is written only on a new element, under the prefix PrefixFor finds for the meta
    // namespace there.
    if (same.empty()) {
      const QByteArray prefix = PrefixFor(element, kMetaNs, "meta");
      element.append_attribute((prefix + ":name").constData()) = name.toUtf8().constData();
    }
    pugi::xml_attribute type = FindAttribute(element, kMetaNs, "value-type");
    // An existing element that lacks a value-type gets one.
    if (!type) {
      const QByteArray prefix = PrefixFor(element, kMetaNs, "meta");
      type = element.append_attribute((prefix + ":value-type").constData());
    }
    type.set_value(ValueTypeOf(value->type));
    SetElementText(element, value->text);
    if (!same.empty()) same.erase(same.begin());
  }
  // With no value this removes every element of the name; with one, only the duplicates after the
  // first.
  for (const pugi::xml_node& element : same) meta.remove_child(element);
  changed_ = true;
}

// The whole tree is serialized, unlike FlatOdf's save, which serializes only office:meta.
QByteArray MetaXml::Serialize() const { return file_->Serialize(); }

}  // namespace vm::engines::builtin
