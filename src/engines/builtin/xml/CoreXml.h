#pragma once
// An Office Open XML package's docProps/core.xml: reads and sets Title,
// Subject, Keywords, Comments and the author (dc:title, dc:subject,
// cp:keywords, dc:description, dc:creator) and leaves the rest
// (last-modified-by, dates) as it was.
#include <QByteArray>
#include <QString>
#include <memory>

#include "engines/builtin/xml/ElementProperties.h"
#include "engines/builtin/xml/PropertyPart.h"

namespace vm::engines::builtin {

inline constexpr char kCorePropertiesNs[] =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr char kDcTermsNs[] = "http://purl.org/dc/terms/";

// core.xml's table: the properties in the root, the keywords one text.
extern const PropertyFormat kOfficeOpenXmlCore;

// Keywords read as stored: one text, however its writer separated them; a
// set writes them joined by the keyword rule. The history is the creator,
// created, last modified by and modified.
class CoreXml : public PropertyPart {
 public:
  // Throws vm::Failure when the bytes are not a readable core.xml.
  static CoreXml Parse(const QByteArray& bytes);
  // The core.xml of a package that had none: written only once a set
  // changes it.
  static CoreXml Empty();

 private:
  CoreXml() : PropertyPart(kOfficeOpenXmlCore) {}
};

}  // namespace vm::engines::builtin
