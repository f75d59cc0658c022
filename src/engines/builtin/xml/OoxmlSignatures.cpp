/*
 * Finds and strips what marks an Office Open XML package as signed. This covers part names under
 * _xmlsignatures/, their content-type entries in [Content_Types].xml and the package relationships
 * to the signature origin. Both removers walk only the root's direct children and report whether
 * anything went.
 */
#include "engines/builtin/xml/OoxmlSignatures.h"

#include <QByteArray>
#include <vector>

#include "engines/builtin/xml/XmlTree.h"

namespace vm::engines::builtin {
namespace {

constexpr char kFolder[] = "_xmlsignatures/";
constexpr char kOriginType[] = "application/vnd.openxmlformats-package.digital-signature-origin";
constexpr char kSignatureType[] =
    "application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml";
constexpr char kOriginRelationship[] = "/digital-signature/origin";

// An ASCII comparison that ignores case.
bool SameText(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Removes the children of root that match; says whether any did.
template <typename Match>
bool RemoveChildren(pugi::xml_node root, Match match) {
  // Matches are collected first and removed afterwards, because a removed child can no longer lead
  // to its next sibling.
  std::vector<pugi::xml_node> gone;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    if (match(child)) gone.push_back(child);
  for (const pugi::xml_node& child : gone) root.remove_child(child);
  return !gone.empty();
}

}  // namespace

// Leading slashes are dropped, so "/_XMLSignatures/sig.xml" matches. "_xmlsignatures" alone is one
// byte short of the folder and does not.
bool IsSignaturePart(QByteArrayView entry) {
  while (entry.startsWith('/')) entry = entry.sliced(1);
  return entry.size() >= qsizetype(sizeof kFolder - 1) &&
         SameText(entry.first(sizeof kFolder - 1), kFolder);
}

bool RemoveSignatureTypes(XmlFile& types) {
  return RemoveChildren(types.root(), [](const pugi::xml_node& node) {
    const QByteArrayView type(node.attribute("ContentType").value());
    // An Override goes when its part is a signature part or its content type is a signature type,
    // while a Default goes only for the origin type. The element prefix is ignored.
    if (LocalName(node.name()) == "Override")
      return IsSignaturePart(node.attribute("PartName").value()) || SameText(type, kOriginType) ||
             SameText(type, kSignatureType);
    return LocalName(node.name()) == "Default" && SameText(type, kOriginType);
  });
}

bool RemoveSignatureRelationships(XmlFile& relationships) {
  return RemoveChildren(relationships.root(), [](const pugi::xml_node& node) {
    // A case-sensitive match on the end of the Type attribute.
    return QByteArray(node.attribute("Type").value()).endsWith(kOriginRelationship);
  });
}

}  // namespace vm::engines::builtin
