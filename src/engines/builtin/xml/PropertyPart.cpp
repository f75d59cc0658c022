/*
 * Holds a parsed property file and its ElementProperties view. A subclass fills file_ through
 * Parse, or builds the tree itself, and then calls Attach. set and setKeywords forward to the view
 * and turn changed_ on when the tree changed.
 */
#include "engines/builtin/xml/PropertyPart.h"

#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {

// file_ sits on the heap so the node handles in properties_ stay valid when a part is moved.
PropertyPart::PropertyPart(const PropertyFormat& format)
    : file_(std::make_unique<XmlFile>()), format_(&format) {}
PropertyPart::PropertyPart(PropertyPart&&) noexcept = default;
PropertyPart& PropertyPart::operator=(PropertyPart&&) noexcept = default;
PropertyPart::~PropertyPart() = default;

void PropertyPart::Parse(const QByteArray& bytes, const QString& what, const char* ns,
                         const char* local, const char* rootName) {
  file_->Parse(bytes, what);
  // Attach runs only after the root passes, so properties_ never points into a rejected tree.
  if (!IsElement(file_->root(), ns, local))
    throw Failure(QStringLiteral("%1 does not begin with %2 element.").arg(what, rootName));
  Attach();
}

// This must run again whenever file_ gets a new tree.
void PropertyPart::Attach() { properties_ = ElementProperties(*format_, file_->root()); }

void PropertyPart::set(engine::Property property, const QString& text) {
  // changed_ only ever turns on; a set that gives the stored text leaves it unchanged.
  if (properties_.set(property, text)) changed_ = true;
}

void PropertyPart::setKeywords(const QStringList& keywords) {
  if (properties_.setKeywords(keywords)) changed_ = true;
}

QByteArray PropertyPart::Serialize() const { return file_->Serialize(); }

pugi::xml_node PropertyPart::root() const { return file_->root(); }

}  // namespace vm::engines::builtin
