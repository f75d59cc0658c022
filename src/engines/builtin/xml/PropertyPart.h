#pragma once
// An XML part that holds a document's properties (meta.xml, a flat
// OpenDocument file, core.xml): the file as parsed and its properties as its
// format's table names them, and whether a set has changed them. Everything
// but the properties set stays as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <pugixml.hpp>

#include "engines/builtin/xml/ElementProperties.h"

namespace vm::engines::builtin {

class XmlFile;

class PropertyPart {
 public:
  PropertyPart(PropertyPart&&) noexcept;
  PropertyPart& operator=(PropertyPart&&) noexcept;
  ~PropertyPart();

  // As ElementProperties reads and sets them.
  QString value(engine::Property property) const { return properties_.value(property); }
  QStringList keywords() const { return properties_.keywords(); }
  QString history(HistoryItem item) const { return properties_.history(item); }
  // Throws vm::Failure for a text XML cannot carry, and then changes nothing.
  void set(engine::Property property, const QString& text);
  void setKeywords(const QStringList& keywords);
  // True once a set changed something.
  bool changed() const { return changed_; }
  QByteArray Serialize() const;
  pugi::xml_node root() const;

 protected:
  explicit PropertyPart(const PropertyFormat& format);
  // Parses bytes, which what names in messages; throws vm::Failure where
  // they are no XML or the root element is no ns:local (rootName, "an
  // office:document-meta", says which in words).
  void Parse(const QByteArray& bytes, const QString& what, const char* ns, const char* local,
             const char* rootName);
  // Reads the properties of the tree file_ now holds.
  void Attach();

  std::unique_ptr<XmlFile> file_;
  ElementProperties properties_;
  bool changed_ = false;

 private:
  const PropertyFormat* format_;
};

}  // namespace vm::engines::builtin
