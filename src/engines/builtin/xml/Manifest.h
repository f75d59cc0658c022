#pragma once
// A package's META-INF/manifest.xml: the document's media type, whether it is
// encrypted, and the few edits a save may need.
#include <QByteArray>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "engines/builtin/xml/XmlTree.h"

namespace vm::engines::builtin {

class Manifest {
 public:
  // Throws vm::Failure when the bytes are not a readable manifest.
  static Manifest Parse(const QByteArray& bytes);

  Manifest(Manifest&&) noexcept;
  Manifest& operator=(Manifest&&) noexcept;
  ~Manifest();

  // The media type of the entry "/" (the whole document), empty when none.
  QString rootMediaType() const;
  // The ODF version the manifest declares, empty when none.
  QString version() const;
  // True when any entry carries encryption data.
  bool encrypted() const;
  bool lists(const QString& path) const;

  void setRootMediaType(const QString& mediaType);
  void addFileEntry(const QString& path, const QString& mediaType);
  void removeFileEntry(const QString& path);
  bool changed() const { return changed_; }
  QByteArray Serialize() const;

 private:
  Manifest();
  pugi::xml_node entry(const QString& path) const;
  QString attributeText(const pugi::xml_node& element, const char* local) const;

  struct Entry {
    pugi::xml_node element;
    pugi::xml_attribute fullPath;
  };

  std::unique_ptr<XmlFile> file_;
  const char* ns_ = kManifestNs;  // the namespace this manifest's names are in
  // The file-entry elements in their order, found once: every question a
  // package asks its manifest goes through them.
  std::vector<Entry> entries_;
  bool changed_ = false;
};

}  // namespace vm::engines::builtin
