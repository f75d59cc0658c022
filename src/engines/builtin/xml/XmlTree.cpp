#include "engines/builtin/xml/XmlTree.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// Keep what a rewrite has to give back: the declaration, doctype, comments,
// processing instructions and whitespace-only text (a title of one blank is a
// title). Escapes, line ends and attribute whitespace follow XML's own rules.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration |
                                 pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments |
                                 pugi::parse_ws_pcdata;

// The serialiser writes a carriage return in text as it is, and a reader would
// turn it into a line feed; writing it as a reference keeps it.
class CarriageReturnKeepingWriter final : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    const char* const end = bytes + size;
    while (const void* found = std::memchr(bytes, '\r', static_cast<size_t>(end - bytes))) {
      const char* at = static_cast<const char*>(found);
      out.append(bytes, static_cast<qsizetype>(at - bytes));
      out.append("&#13;");
      bytes = at + 1;
    }
    out.append(bytes, static_cast<qsizetype>(end - bytes));
  }
  QByteArray out;
};

QByteArray PrefixOf(const char* qualifiedName) {
  const char* colon = std::strchr(qualifiedName, ':');
  return colon ? QByteArray(qualifiedName, colon - qualifiedName) : QByteArray();
}

// The parts of a qualified name, without copying: these run for every
// element a lookup passes.
std::string_view PrefixView(const char* qualifiedName) {
  const char* colon = std::strchr(qualifiedName, ':');
  return colon ? std::string_view(qualifiedName, static_cast<size_t>(colon - qualifiedName))
               : std::string_view();
}

const char* LocalPart(const char* qualifiedName) {
  const char* colon = std::strchr(qualifiedName, ':');
  return colon ? colon + 1 : qualifiedName;
}

// True when an attribute of this name binds prefix ("xmlns" binds the
// default namespace, "xmlns:p" the prefix p).
bool Declares(const char* attributeName, std::string_view prefix) {
  // Most attributes a lookup passes are no declarations: one byte tells.
  if (attributeName[0] != 'x' || std::strncmp(attributeName, "xmlns", 5) != 0) return false;
  const char* rest = attributeName + 5;
  if (prefix.empty()) return *rest == '\0';
  return *rest == ':' && prefix == std::string_view(rest + 1);
}

// The namespace bound to prefix where node stands (the default namespace for
// an empty prefix); empty when none is.
const char* Resolve(pugi::xml_node node, std::string_view prefix) {
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  for (; node && node.type() == pugi::node_element; node = node.parent()) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute())
      if (Declares(attribute.name(), prefix)) return attribute.value();
  }
  return "";
}

QByteArray ResolvePrefix(pugi::xml_node node, const QByteArray& prefix) {
  return QByteArray(
      Resolve(node, std::string_view(prefix.constData(), static_cast<size_t>(prefix.size()))));
}

}  // namespace

namespace {

// A reference in bytes to an entity that the DOCTYPE declares (not one of
// XML's own five or a character reference).
bool RefersToDeclaredEntity(const QByteArray& bytes, const pugi::xml_document& doc) {
  bool declares = false;
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
    declares = declares ||
               (node.type() == pugi::node_doctype && QByteArray(node.value()).contains("<!ENTITY"));
  if (!declares) return false;
  static const QRegularExpression reference(
      QStringLiteral("&(?!(?:amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);)[A-Za-z_:][\\w.:-]*;"));
  const qsizetype rootStart = doc.document_element().offset_debug();
  return reference.match(QString::fromUtf8(bytes.mid(std::max<qsizetype>(rootStart, 0))))
      .hasMatch();
}

}  // namespace

void XmlFile::Parse(const QByteArray& bytes, const QString& what) {
  const pugi::xml_parse_result result =
      doc_.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), kParseFlags);
  if (!result) {
    throw Failure(QStringLiteral("%1 is not well-formed XML: %2 at byte %3.")
                      .arg(what, QString::fromUtf8(result.description()))
                      .arg(result.offset));
  }
  const pugi::xml_node rootElement = doc_.document_element();
  if (!rootElement) throw Failure(QStringLiteral("%1 holds no element.").arg(what));
  declaredEntityUse_.clear();
  if (RefersToDeclaredEntity(bytes, doc_)) declaredEntityUse_ = what;
  // The root's offset counts in the bytes as they came only when no
  // conversion took place.
  const ptrdiff_t offset = rootElement.offset_debug();
  prolog_.clear();
  if (result.encoding == pugi::encoding_utf8 && offset > 0 && offset <= bytes.size() &&
      bytes.at(offset - 1) == '<')
    prolog_ = bytes.left(offset - 1);
  // The text goes out as UTF-8 whatever it came in as; the declaration says so.
  for (pugi::xml_node node = doc_.first_child(); node && prolog_.isEmpty();
       node = node.next_sibling()) {
    pugi::xml_attribute encoding = node.attribute("encoding");
    if (node.type() == pugi::node_declaration && encoding &&
        QByteArray(encoding.value()).toUpper() != "UTF-8")
      encoding.set_value("UTF-8");
  }
  // A doctype written from the tree keeps its text; a carriage return there
  // must not turn into a reference, so make it the line feed a reader sees.
  for (pugi::xml_node node = doc_.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_doctype) continue;
    std::string value = node.value();
    for (char& c : value)
      if (c == '\r') c = '\n';
    node.set_value(value.c_str());
  }
}

QByteArray XmlFile::Serialize() const {
  if (!declaredEntityUse_.isEmpty())
    throw Failure(QStringLiteral("%1 refers to entities that its DOCTYPE declares, which a "
                                 "rewrite could not keep, so it is left as it is.")
                      .arg(declaredEntityUse_));
  CarriageReturnKeepingWriter writer;
  constexpr unsigned flags = pugi::format_raw | pugi::format_no_declaration;
  if (prolog_.isEmpty()) {
    doc_.save(writer, "", flags, pugi::encoding_utf8);
    return writer.out;
  }
  writer.out = prolog_;
  for (pugi::xml_node node = root(); node; node = node.next_sibling())
    node.print(writer, "", flags, pugi::encoding_utf8);
  return writer.out;
}

QByteArray SerializeElement(const pugi::xml_node& element) {
  CarriageReturnKeepingWriter writer;
  element.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return writer.out;
}

QByteArray LocalName(const char* qualifiedName) {
  const char* colon = std::strchr(qualifiedName, ':');
  return QByteArray(colon ? colon + 1 : qualifiedName);
}

QByteArray ElementNamespace(const pugi::xml_node& element) {
  return ResolvePrefix(element, PrefixOf(element.name()));
}

bool IsElement(const pugi::xml_node& node, const char* ns, const char* local) {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  return std::strcmp(LocalPart(name), local) == 0 &&
         std::strcmp(Resolve(node, PrefixView(name)), ns) == 0;
}

pugi::xml_node FindChild(const pugi::xml_node& parent, const char* ns, const char* local) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (IsElement(child, ns, local)) return child;
  return {};
}

pugi::xml_attribute FindAttribute(const pugi::xml_node& element, const char* ns,
                                  const char* local) {
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    const char* name = attribute.name();
    const std::string_view prefix = PrefixView(name);
    if (prefix == "xmlns" || std::strcmp(name, "xmlns") == 0) continue;
    if (std::strcmp(LocalPart(name), local) != 0) continue;
    const char* attributeNs = prefix.empty() ? "" : Resolve(element, prefix);
    if (std::strcmp(attributeNs, ns) == 0) return attribute;
  }
  return {};
}

QByteArray PrefixFor(pugi::xml_node element, const char* ns, const char* preferred) {
  // Most documents bind the usual prefix: one lookup instead of one per
  // declaration in scope.
  if (std::strcmp(Resolve(element, preferred), ns) == 0) return QByteArray(preferred);
  for (pugi::xml_node node = element; node && node.type() == pugi::node_element;
       node = node.parent()) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
      if (PrefixOf(attribute.name()) != "xmlns") continue;
      const QByteArray candidate = LocalName(attribute.name());
      if (ResolvePrefix(element, candidate) == ns) return candidate;
    }
  }
  QByteArray prefix = preferred;
  for (int n = 1; !ResolvePrefix(element, prefix).isEmpty(); ++n)
    prefix = QByteArray(preferred) + QByteArray::number(n);
  element.append_attribute(("xmlns:" + prefix).constData()).set_value(ns);
  return prefix;
}

QByteArray SetElementName(pugi::xml_node element, const ElementName& name) {
  const QByteArray prefix = PrefixFor(element, name.ns, name.preferredPrefix);
  element.set_name(prefix.isEmpty() ? name.local : (prefix + ':' + name.local).constData());
  return prefix;
}

QString Inner(const QString& description) {
  return description.endsWith(QLatin1Char('.')) ? description.chopped(1) : description;
}

QString ElementText(const pugi::xml_node& element) {
  // Most elements hold one text node, which needs no joining.
  const pugi::xml_node only = element.first_child();
  if (!only) return {};
  if (!only.next_sibling() && (only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata))
    return QString::fromUtf8(only.value());
  QByteArray text;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text.append(child.value());
  return QString::fromUtf8(text);
}

void SetElementText(pugi::xml_node element, const QString& text) {
  while (pugi::xml_node child = element.first_child()) element.remove_child(child);
  if (!text.isEmpty()) element.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

qsizetype FindUnstorableCharacter(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return i;
    if (c == 0xFFFE || c == 0xFFFF) return i;
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        ++i;
        continue;
      }
      return i;
    }
    if (QChar::isLowSurrogate(c)) return i;
  }
  return -1;
}

}  // namespace vm::engines::builtin
