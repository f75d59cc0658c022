/*
 * Reads and edits docProps/custom.xml through a pugixml tree held in XmlFile. Parse and Empty pick
 * the transitional or strict namespaces, and every later lookup uses them. properties() maps each
 * property element to its name, a type taken from its value element's local name, and its text.
 * set compares the new value against that reading, edits the tree only on a difference, and marks
 * changed_ for the save.
 */
#include "engines/builtin/xml/CustomXml.h"

#include <vector>

#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

constexpr char kCustomNs[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
constexpr char kVariantNs[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
// The same in a strict package.
constexpr char kStrictCustomNs[] = "http://purl.oclc.org/ooxml/officeDocument/customProperties";
constexpr char kStrictVariantNs[] = "http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes";
// The format identifier every custom property of a document carries.
constexpr char kFormatId[] = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// Matched by local name only, so the prefix plays no part; any other variant reads as text, and
// Duration is never returned.
engine::CustomType TypeOfVariant(const QByteArray& local) {
  static const char* const numbers[] = {"i1",  "i2",  "i4",   "i8", "int", "ui1",    "ui2",
                                        "ui4", "ui8", "uint", "r4", "r8",  "decimal"};
  for (const char* number : numbers)
    if (local == number) return engine::CustomType::Number;
  if (local == "filetime" || local == "date") return engine::CustomType::Date;
  if (local == "bool") return engine::CustomType::Boolean;
  return engine::CustomType::Text;
}

// The variant a set writes: every number as r8, every date as filetime, and text and duration as
// lpwstr, so a duration reads back as Text.
const char* VariantOf(engine::CustomType type) {
  switch (type) {
    case engine::CustomType::Number:
      return "r8";
    case engine::CustomType::Date:
      return "filetime";
    case engine::CustomType::Boolean:
      return "bool";
    case engine::CustomType::Text:
    case engine::CustomType::Duration:
      break;
  }
  return "lpwstr";
}

// The first element child, skipping text and comments; a property without one yields a null node.
pugi::xml_node ValueElement(const pugi::xml_node& property) {
  for (pugi::xml_node child = property.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) return child;
  return {};
}

// Only direct children of root named property in ns; everything else is left untouched.
std::vector<pugi::xml_node> Properties(const pugi::xml_node& root, const char* ns) {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    if (IsElement(child, ns, "property")) found.push_back(child);
  return found;
}

// A new element in ns under parent, with the prefix ns has there.
pugi::xml_node NewChild(pugi::xml_node parent, const char* ns, const char* preferred,
                        const char* local) {
  // Appended under a placeholder name that SetElementName then replaces.
  pugi::xml_node element = parent.append_child("_");
  SetElementName(element, {ns, preferred, local});
  return element;
}

}  // namespace

// Transitional namespaces by default; Parse and Empty switch both pointers for a strict file.
CustomXml::CustomXml()
    : file_(std::make_unique<XmlFile>()), customNs_(kCustomNs), variantNs_(kVariantNs) {}
CustomXml::CustomXml(CustomXml&&) noexcept = default;
CustomXml& CustomXml::operator=(CustomXml&&) noexcept = default;
CustomXml::~CustomXml() = default;

CustomXml CustomXml::Parse(const QByteArray& bytes) {
  CustomXml custom;
  const QString what = QStringLiteral("docProps/custom.xml, which holds the custom properties,");
  custom.file_->Parse(bytes, what);
  // The strict root is tested first; a root in neither namespace is refused, so the namespace
  // pointers always match the root that was read.
  if (IsElement(custom.file_->root(), kStrictCustomNs, "Properties")) {
    custom.customNs_ = kStrictCustomNs;
    custom.variantNs_ = kStrictVariantNs;
  } else if (!IsElement(custom.file_->root(), kCustomNs, "Properties")) {
    throw Failure(QStringLiteral("%1 does not begin with a Properties element.").arg(what));
  }
  return custom;
}

CustomXml CustomXml::Empty(bool strict) {
  CustomXml custom;
  // Namespaces are chosen before the text is built, because the text splices them into the root's
  // xmlns declarations.
  if (strict) {
    custom.customNs_ = kStrictCustomNs;
    custom.variantNs_ = kStrictVariantNs;
  }
  custom.file_->Parse(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<Properties xmlns=\"") +
                          custom.customNs_ + "\" xmlns:vt=\"" + custom.variantNs_ +
                          "\"></Properties>",
                      QStringLiteral("custom.xml"));
  return custom;
}

engine::CustomProperties CustomXml::properties() const {
  engine::CustomProperties found;
  for (const pugi::xml_node& property : Properties(file_->root(), customNs_)) {
    const pugi::xml_node value = ValueElement(property);
    engine::CustomType type = TypeOfVariant(LocalName(value.name()));
    QString text = ElementText(value);
    // Booleans are normalized: "1" or "true" in any case reads as "true"; anything else, "0" and
    // empty included, reads as "false".
    if (type == engine::CustomType::Boolean)
      text = text == QLatin1String("1") ||
                     text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("true")
                 : QStringLiteral("false");
    // A name stored more than once yields one entry per element, in document order.
    found.emplace_back(QString::fromUtf8(property.attribute("name").value()),
                       engine::CustomValue{type, text});
  }
  return found;
}

void CustomXml::set(const QString& name, const std::optional<engine::CustomValue>& value) {
  // Checked only for a set; removing a property whose name holds such a character still goes
  // through.
  if (value && (FindUnstorableCharacter(value->text) >= 0 || FindUnstorableCharacter(name) >= 0))
    throw Failure(QStringLiteral("The custom property \"%1\" holds a character that a document "
                                 "cannot store.")
                      .arg(name));
  // old comes from the read-back list, so its booleans are normalized; a stored "1" therefore
  // equals a new Boolean "true" and nothing changes.
  const std::optional<engine::CustomValue> old = engine::FindCustom(properties(), name);
  // A duration reads back as text: compare what will be stored.
  std::optional<engine::CustomValue> stored = value;
  if (stored && stored->type == engine::CustomType::Duration)
    stored->type = engine::CustomType::Text;
  // Nothing to do, including when an absent name is removed (both none): the tree stays as it was
  // and changed_ stays false.
  if (old == stored) return;
  pugi::xml_node root = file_->root();
  std::vector<pugi::xml_node> same;
  // pid is the highest seen plus one: with pids 2 and 5, a new property gets 6; with none, it gets
  // 2.
  int highestId = 1;  // ids start at 2
  for (const pugi::xml_node& property : Properties(root, customNs_)) {
    highestId = std::max(highestId, property.attribute("pid").as_int());
    if (QString::fromUtf8(property.attribute("name").value()) == name) same.push_back(property);
  }
  if (value) {
    // Reuses the first property of that name, keeping its pid and position; the later duplicates
    // are removed below.
    pugi::xml_node property = same.empty() ? pugi::xml_node() : same.front();
    if (!property) {
      property = NewChild(root, customNs_, "", "property");
      property.append_attribute("fmtid") = kFormatId;
      property.append_attribute("pid") = highestId + 1;
      property.append_attribute("name") = name.toUtf8().constData();
    }
    while (property.first_child()) property.remove_child(property.first_child());
    SetElementText(NewChild(property, variantNs_, "vt", VariantOf(value->type)), value->text);
    // Taken out of same so the loop below removes only the extras; with no value, every match is
    // removed.
    if (!same.empty()) same.erase(same.begin());
  }
  for (const pugi::xml_node& property : same) root.remove_child(property);
  changed_ = true;
}

QByteArray CustomXml::Serialize() const { return file_->Serialize(); }

}  // namespace vm::engines::builtin
