/*
 * Reads a package manifest into an XmlFile and accepts a root manifest element in either the
 * current manifest namespace or the legacy one. The namespace it finds is kept in ns_ and used for
 * every later element and attribute lookup. Parse collects each file-entry element directly under
 * the root, with its full-path attribute, into entries_, and every query and edit goes through
 * that list. The edits change the tree in place, keep entries_ in step with it, and set changed_
 * so a caller knows whether to write the bytes from Serialize.
 */
#include "engines/builtin/xml/Manifest.h"

#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// The manifest of the format that came before OpenDocument; read only to say
// what a package is.
constexpr char kLegacyManifestNs[] = "http://openoffice.org/2001/manifest";

}  // namespace

// file_ sits on the heap so the node and attribute handles in entries_ still point into the same
// tree after a Manifest is moved.
Manifest::Manifest() : file_(std::make_unique<XmlFile>()) {}
Manifest::Manifest(Manifest&&) noexcept = default;
Manifest& Manifest::operator=(Manifest&&) noexcept = default;
Manifest::~Manifest() = default;

Manifest Manifest::Parse(const QByteArray& bytes) {
  Manifest manifest;
  const QString what = QStringLiteral("the manifest (META-INF/manifest.xml)");
  manifest.file_->Parse(bytes, what);
  // The legacy namespace is tested first; ns_ already holds kManifestNs, so a current manifest
  // needs no assignment.
  if (IsElement(manifest.file_->root(), kLegacyManifestNs, "manifest"))
    manifest.ns_ = kLegacyManifestNs;
  else if (!IsElement(manifest.file_->root(), kManifestNs, "manifest"))
    throw Failure(QStringLiteral("%1 does not begin with a manifest:manifest element.").arg(what));
  const pugi::xml_node root = manifest.file_->root();
  // Only the root's direct children count; an entry without full-path keeps a null attribute.
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    if (IsElement(child, manifest.ns_, "file-entry"))
      manifest.entries_.push_back({child, FindAttribute(child, manifest.ns_, "full-path")});
  return manifest;
}

QString Manifest::attributeText(const pugi::xml_node& element, const char* local) const {
  return QString::fromUtf8(FindAttribute(element, ns_, local).value());
}

// An exact, case-sensitive byte comparison of UTF-8 where the first match wins, and a null node
// when nothing matches.
pugi::xml_node Manifest::entry(const QString& path) const {
  const QByteArray wanted = path.toUtf8();
  for (const Entry& candidate : entries_)
    if (wanted == candidate.fullPath.value()) return candidate.element;
  return {};
}

// Empty when there is no "/" entry or it has no media-type, because lookups on a null node find no
// attribute.
QString Manifest::rootMediaType() const {
  return attributeText(entry(QStringLiteral("/")), "media-type");
}

QString Manifest::version() const { return attributeText(file_->root(), "version"); }

bool Manifest::encrypted() const {
  for (const Entry& candidate : entries_)
    if (FindChild(candidate.element, ns_, "encryption-data")) return true;
  return false;
}

bool Manifest::lists(const QString& path) const { return bool(entry(path)); }

// Only an existing media-type attribute is rewritten; a missing "/" entry or attribute, or an
// unchanged value, leaves changed_ as it was.
void Manifest::setRootMediaType(const QString& mediaType) {
  pugi::xml_attribute attribute = FindAttribute(entry(QStringLiteral("/")), ns_, "media-type");
  if (!attribute || QString::fromUtf8(attribute.value()) == mediaType) return;
  attribute.set_value(mediaType.toUtf8().constData());
  changed_ = true;
}

// A path already listed is left alone. Otherwise the new entry goes after the last entry, or at
// the end of the root when there is none.
void Manifest::addFileEntry(const QString& path, const QString& mediaType) {
  if (lists(path)) return;
  pugi::xml_node root = file_->root();
  pugi::xml_node last = entries_.empty() ? pugi::xml_node() : entries_.back().element;
  // Indented like the entry before it.
  pugi::xml_node indent = last ? last.previous_sibling() : pugi::xml_node();
  // When the last entry is preceded by whitespace-only text such as "\n  ", a copy of that text is
  // put after it, so the new entry starts on its own line with the same indent.
  if (indent.type() == pugi::node_pcdata && QByteArray(indent.value()).trimmed().isEmpty()) {
    last = root.insert_child_after(pugi::node_pcdata, last);
    last.set_value(indent.value());
  }
  // "_" only holds the place until SetElementName gives the element a prefix bound to ns_,
  // declaring one where none is in scope; the attributes reuse that prefix.
  pugi::xml_node element = last ? root.insert_child_after("_", last) : root.append_child("_");
  const QByteArray prefix = SetElementName(element, {ns_, "manifest", "file-entry"});
  pugi::xml_attribute fullPath = element.append_attribute((prefix + ":full-path").constData());
  fullPath.set_value(path.toUtf8().constData());
  element.append_attribute((prefix + ":media-type").constData()) = mediaType.toUtf8().constData();
  // The new entry is cached so that later calls to entry() and lists() find it.
  entries_.push_back({element, fullPath});
  changed_ = true;
}

void Manifest::removeFileEntry(const QString& path) {
  if (pugi::xml_node element = entry(path)) {
    // The entry leaves entries_ before its node is removed, so no cached handle outlives it.
    std::erase_if(entries_, [&](const Entry& listed) { return listed.element == element; });
    // With its indentation.
    const pugi::xml_node indent = element.previous_sibling();
    // The whitespace text before the entry goes with it, so no blank line is left in its place.
    if (indent.type() == pugi::node_pcdata && QByteArray(indent.value()).trimmed().isEmpty())
      file_->root().remove_child(indent);
    file_->root().remove_child(element);
    changed_ = true;
  }
}

QByteArray Manifest::Serialize() const { return file_->Serialize(); }

}  // namespace vm::engines::builtin
