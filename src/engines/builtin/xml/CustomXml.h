#pragma once
// An Office Open XML package's docProps/custom.xml: its custom properties,
// read and set by name; everything else in it stays as it was.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "engine/CustomProperties.h"

namespace vm::engines::builtin {

class XmlFile;

class CustomXml {
 public:
  // Throws vm::Failure when the bytes are not a readable custom.xml.
  static CustomXml Parse(const QByteArray& bytes);
  // The custom.xml of a package that had none: written only once a set
  // changes it. A strict package's has the strict namespaces.
  static CustomXml Empty(bool strict = false);

  CustomXml(CustomXml&&) noexcept;
  CustomXml& operator=(CustomXml&&) noexcept;
  ~CustomXml();

  // Integers and reals read as numbers, filetime and date as dates, bool as
  // boolean, the rest as text. A duration is stored as text (the format has
  // no type for one).
  engine::CustomProperties properties() const;
  // Sets (adding where missing) or, with none, removes the property.
  void set(const QString& name, const std::optional<engine::CustomValue>& value);
  bool changed() const { return changed_; }
  QByteArray Serialize() const;

 private:
  CustomXml();
  std::unique_ptr<XmlFile> file_;
  bool changed_ = false;
  const char* customNs_;
  const char* variantNs_;
};

}  // namespace vm::engines::builtin
