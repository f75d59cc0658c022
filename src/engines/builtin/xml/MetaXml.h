#pragma once
// A package's meta.xml: reads and sets Title, Subject, Keywords, Comments and
// the author (dc:title, dc:subject, meta:keyword, dc:description,
// meta:initial-creator) and leaves every other part of it as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <pugixml.hpp>

#include "engine/CustomProperties.h"
#include "engines/builtin/xml/ElementProperties.h"

namespace vm::engines::builtin {

class XmlFile;

// meta.xml's table: the properties in office:meta, a meta:keyword element
// for each keyword.
extern const PropertyFormat kOpenDocumentMeta;

class MetaXml {
 public:
  // Throws vm::Failure when the bytes are not a readable meta.xml.
  static MetaXml Parse(const QByteArray& bytes);
  // The whole of a flat OpenDocument file (office:document), whose office:meta
  // holds the properties. Throws vm::Failure as Parse does.
  static MetaXml ParseFlat(const QByteArray& bytes);
  // The meta.xml of a package that had none; version is the package's ODF
  // version (empty when it names none).
  static MetaXml Empty(const QString& version);

  MetaXml(MetaXml&&) noexcept;
  MetaXml& operator=(MetaXml&&) noexcept;
  ~MetaXml();

  // Keywords come joined with ", ".
  QString value(MetaProperty property) const;
  // The keywords one by one, each meta:keyword element's text.
  QStringList keywords() const;
  // The stored text, empty when meta.xml says nothing.
  QString history(HistoryItem item) const;
  // Setting the value a property already has changes nothing. Keywords are
  // split at commas, trimmed, and empty ones dropped. Throws vm::Failure for a
  // text that XML cannot carry, and then changes nothing.
  void set(MetaProperty property, const QString& text);
  // One meta:keyword element each, where the first old one stood; the same
  // keywords in the same order change nothing. Throws vm::Failure as set does.
  void setKeywords(const QStringList& keywords);
  // Throws vm::Failure when text holds a character XML cannot carry.
  static void CheckStorable(MetaProperty property, const QString& text) {
    builtin::CheckStorable(property, text);
  }
  // The meta:user-defined properties, in their order; an unknown value type
  // reads as text.
  engine::CustomProperties custom() const;
  // Sets (adding where missing, at the end) or, with none, removes the
  // property of that name. Throws vm::Failure for a name or text XML cannot
  // carry, and then changes nothing.
  void setCustom(const QString& name, const std::optional<engine::CustomValue>& value);
  // True once a set changed something (always for an Empty one).
  bool changed() const { return changed_; }
  QByteArray Serialize() const;
  // The root element and the office:meta element (null when there is none).
  pugi::xml_node root() const;
  pugi::xml_node metaElement() const { return properties_.parent(); }

 private:
  MetaXml();
  static MetaXml ParseAs(const QByteArray& bytes, const QString& what, const char* root,
                         const char* rootName);

  std::unique_ptr<XmlFile> file_;
  ElementProperties properties_;
  bool changed_ = false;
};

}  // namespace vm::engines::builtin
