#pragma once
// The small part of XML handling that meta.xml and the manifest share: a parse
// that keeps everything a rewrite must give back (declaration, comments,
// whitespace, doctype), prefix-to-namespace resolution, and serialising that
// keeps carriage returns in texts.
#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace vm::engines::builtin {

inline constexpr char kOfficeNs[] = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr char kMetaNs[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
inline constexpr char kDcNs[] = "http://purl.org/dc/elements/1.1/";
inline constexpr char kManifestNs[] = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

// An XML file read for a rewrite. What comes before the root element
// (declaration, comments, the line ends between them) is given back as it
// came; the rest is written from the tree, as UTF-8.
class XmlFile {
 public:
  // Throws vm::Failure with "<what> is not well-formed XML: ..." when the
  // bytes are no XML with a root element.
  void Parse(const QByteArray& bytes, const QString& what);
  // Throws vm::Failure where the text would not come out as it came: a
  // reference to an entity the file's DOCTYPE declares reads as its name and
  // would be written back as text.
  QByteArray Serialize() const;
  pugi::xml_document& doc() { return doc_; }
  const pugi::xml_document& doc() const { return doc_; }
  pugi::xml_node root() const { return doc_.document_element(); }

 private:
  pugi::xml_document doc_;
  QByteArray prolog_;          // empty when the tree's own prolog is to be written
  QString declaredEntityUse_;  // what refers to an entity of the DOCTYPE's
};

// One element and everything in it as XML text (UTF-8, no declaration), for
// putting it back among bytes that are kept as they are.
QByteArray SerializeElement(const pugi::xml_node& element);

// The namespace an element's name is in (its prefix, or the default
// namespace), following the declarations in scope.
QByteArray ElementNamespace(const pugi::xml_node& element);
QByteArray LocalName(const char* qualifiedName);
bool IsElement(const pugi::xml_node& node, const char* ns, const char* local);
// The first child element with that namespace and local name.
pugi::xml_node FindChild(const pugi::xml_node& parent, const char* ns, const char* local);
// An attribute by namespace and local name (unprefixed attributes are in no
// namespace).
pugi::xml_attribute FindAttribute(const pugi::xml_node& element, const char* ns, const char* local);

// A prefix bound to ns where element stands; when there is none, a new prefix
// (preferred, or preferred with a number when that is taken) is declared on
// element itself.
QByteArray PrefixFor(pugi::xml_node element, const char* ns, const char* preferred);

// An element's name: its namespace, the prefix it prefers and its local name.
struct ElementName {
  const char* ns;
  const char* preferredPrefix;
  const char* local;
};
// Names element name.local in name.ns, with the prefix PrefixFor gives (none
// where ns is the default namespace), and returns that prefix.
QByteArray SetElementName(pugi::xml_node element, const ElementName& name);

// A description to go inside another one: without its final full stop.
QString Inner(const QString& description);

// Text content of an element: its text and CDATA children joined.
QString ElementText(const pugi::xml_node& element);
// Replaces every child of element with one text node (none for empty text).
void SetElementText(pugi::xml_node element, const QString& text);

// The first character that XML 1.0 cannot carry (controls other than tab, line
// feed and carriage return, unpaired surrogates, U+FFFE, U+FFFF), or -1.
qsizetype FindUnstorableCharacter(const QString& text);

}  // namespace vm::engines::builtin
