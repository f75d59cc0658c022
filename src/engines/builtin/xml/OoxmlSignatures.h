#pragma once
// The digital signatures of an Office Open XML package: its parts under
// _xmlsignatures/, the package relationship to their origin, and their
// content types. A signature covers the core part, so a change leaves none
// of them behind, as a change to an OpenDocument package drops its
// document signatures.
#include <QByteArrayView>

namespace vm::engines::builtin {

class XmlFile;

bool IsSignaturePart(QByteArrayView entry);
// Takes the signatures' Overrides and Default out of [Content_Types].xml;
// says whether there were any.
bool RemoveSignatureTypes(XmlFile& types);
// Takes the relationships to the signatures' origin out of _rels/.rels;
// says whether there were any.
bool RemoveSignatureRelationships(XmlFile& relationships);

}  // namespace vm::engines::builtin
