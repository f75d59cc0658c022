#pragma once
// The document properties as XML keeps them in every format the engine
// reads: an element each under one parent element, named as the format's
// table says. What is the same whatever the format lives here once: reading
// the first element of a name, the keyword rule, one element left where a
// file had several of one name, and no change (and so no write) where a set
// gives what the file already says.
#include <QString>
#include <QStringList>
#include <optional>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engines/builtin/xml/XmlTree.h"

namespace vm::engines::builtin {

// The properties are the engine's (engine::Property); a format's table says
// where it keeps each. What a document says of who made and saved it, and when.
enum class HistoryItem { InitialCreator, CreationDate, Creator, Date };

// How a format keeps the keywords: an element each, or one text in one
// element (split and joined by the keyword rule).
enum class KeywordStorage { ElementEach, OneText };

// A format's table: where its properties stand and what each is called. A
// property or item without a row is one the format does not keep: it reads
// empty, and a set that would write it fails.
struct PropertyFormat {
  // The element the properties stand in, a child of the root, made at the
  // first change where the file has none; none where they stand in the root
  // itself.
  std::optional<ElementName> parent;
  std::vector<std::pair<engine::Property, ElementName>> properties;
  KeywordStorage keywords;
  std::vector<std::pair<HistoryItem, ElementName>> history;
};

// The properties of one XML file, read and set as its format's table says.
// It holds handles into the file's tree, which must outlive it.
class ElementProperties {
 public:
  ElementProperties() = default;
  // Over the tree whose root element is root.
  ElementProperties(const PropertyFormat& format, pugi::xml_node root);

  // Keywords come joined by the keyword rule where each has an element of
  // its own, as stored where they are one text.
  QString value(engine::Property property) const;
  // The keywords one by one: each element's text, or the one text split.
  QStringList keywords() const;
  // The stored text, empty when the file says nothing.
  QString history(HistoryItem item) const;

  // Writes text as the property's one element (an empty text removes it),
  // leaving the others of its name out. Keywords are split by the keyword
  // rule. The text the file already gives changes nothing. Returns whether
  // the tree changed; throws vm::Failure for a text XML cannot carry, and
  // then changes nothing.
  bool set(engine::Property property, const QString& text);
  // The same keywords in the same order change nothing; others take the place
  // of the old ones. Throws vm::Failure as set does.
  bool setKeywords(const QStringList& keywords);

  // The element the properties stand in; null where the file has none yet.
  pugi::xml_node parent() const { return parent_; }
  // The same, made (last in the root) where the file has none.
  pugi::xml_node ensureParent();

 private:
  // The property's element; none where the format keeps no such property.
  const ElementName* nameOf(engine::Property property) const;
  std::vector<pugi::xml_node> elements(const ElementName& name) const;
  QString firstText(const ElementName* name) const;
  bool setText(engine::Property property, const QString& text);

  const PropertyFormat* format_ = nullptr;
  pugi::xml_node root_;
  pugi::xml_node parent_;  // looked up once: every read and set starts there
};

// Throws vm::Failure when text holds a character XML cannot carry.
void CheckStorable(engine::Property property, const QString& text);

// The property's name as the documents information calls it ("Title",
// "Subject", "KeyWords", "Description" for Comments, "Author").
QString PropertyName(engine::Property property);

// The children of parent with that name, in their order (none for a null
// parent).
std::vector<pugi::xml_node> Children(const pugi::xml_node& parent, const ElementName& name);
// A new element with that name, placed before `before` (last when it is null).
pugi::xml_node NewElement(pugi::xml_node parent, const ElementName& name, pugi::xml_node before);

}  // namespace vm::engines::builtin
