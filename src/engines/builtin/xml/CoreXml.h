#pragma once
// An Office Open XML package's docProps/core.xml: reads and sets Title,
// Subject, Keywords, Comments and the author (dc:title, dc:subject,
// cp:keywords, dc:description, dc:creator) and leaves the rest
// (last-modified-by, dates) as it was.
#include <QByteArray>
#include <QString>
#include <memory>

#include "engines/builtin/xml/ElementProperties.h"

namespace vm::engines::builtin {

class XmlFile;

inline constexpr char kCorePropertiesNs[] =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr char kDcTermsNs[] = "http://purl.org/dc/terms/";

// core.xml's table: the properties in the root, the keywords one text.
extern const PropertyFormat kOfficeOpenXmlCore;

class CoreXml {
 public:
  // Throws vm::Failure when the bytes are not a readable core.xml.
  static CoreXml Parse(const QByteArray& bytes);
  // The core.xml of a package that had none: written only once a set
  // changes it.
  static CoreXml Empty();

  CoreXml(CoreXml&&) noexcept;
  CoreXml& operator=(CoreXml&&) noexcept;
  ~CoreXml();

  // Keywords as stored: one text, however its writer separated them.
  QString value(MetaProperty property) const;
  // Creator, created, last modified by and modified, as stored.
  QString history(HistoryItem item) const;
  // Keywords are written joined by the keyword rule; the same keywords
  // change nothing, however they were separated. An empty text removes the
  // element. Throws vm::Failure for a text XML cannot carry.
  void set(MetaProperty property, const QString& text);
  bool changed() const { return changed_; }
  QByteArray Serialize() const;

 private:
  CoreXml();
  std::unique_ptr<XmlFile> file_;
  ElementProperties properties_;
  bool changed_ = false;
};

}  // namespace vm::engines::builtin
