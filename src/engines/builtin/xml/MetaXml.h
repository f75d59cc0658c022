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
#include "engines/builtin/xml/PropertyPart.h"

namespace vm::engines::builtin {

// meta.xml's table: the properties in office:meta, a meta:keyword element
// for each keyword.
extern const PropertyFormat kOpenDocumentMeta;

// Keywords read joined with ", "; keywords() gives each meta:keyword
// element's text, and setKeywords writes one each where the first old one
// stood.
class MetaXml : public PropertyPart {
 public:
  // Throws vm::Failure when the bytes are not a readable meta.xml.
  static MetaXml Parse(const QByteArray& bytes);
  // The whole of a flat OpenDocument file (office:document), whose office:meta
  // holds the properties. Throws vm::Failure as Parse does.
  static MetaXml ParseFlat(const QByteArray& bytes);
  // The meta.xml of a package that had none (changed from the start);
  // version is the package's ODF version (empty when it names none).
  static MetaXml Empty(const QString& version);

  // The meta:user-defined properties, in their order; an unknown value type
  // reads as text.
  engine::CustomProperties custom() const;
  // Sets (adding where missing, at the end) or, with none, removes the
  // property of that name. Throws vm::Failure for a name or text XML cannot
  // carry, and then changes nothing.
  void setCustom(const QString& name, const std::optional<engine::CustomValue>& value);
  // The office:meta element (null when there is none).
  pugi::xml_node metaElement() const { return properties_.parent(); }

 private:
  MetaXml() : PropertyPart(kOpenDocumentMeta) {}
};

}  // namespace vm::engines::builtin
