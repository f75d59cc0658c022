/*
 * Reads and writes document properties kept as XML elements. A PropertyFormat table names each
 * property's element, an optional parent element, and whether keywords are one text or one element
 * each. Reads take the first matching child's text. Writes check each text for characters a
 * document cannot store and compare it with the current value, returning false when nothing would
 * change. Otherwise they rewrite the matching children and remove any extras.
 */
#include "engines/builtin/xml/ElementProperties.h"

#include "engine/Keywords.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {

// A null parent, as when the format's parent element is absent, yields no children.
std::vector<pugi::xml_node> Children(const pugi::xml_node& parent, const ElementName& name) {
  std::vector<pugi::xml_node> found;
  if (!parent) return found;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (IsElement(child, name.ns, name.local)) found.push_back(child);
  return found;
}

// When before is set, the new element goes just ahead of it; otherwise it is appended.
pugi::xml_node NewElement(pugi::xml_node parent, const ElementName& name, pugi::xml_node before) {
  pugi::xml_node element =
      before ? parent.insert_child_before("_", before) : parent.append_child("_");
  SetElementName(element, name);
  return element;
}

// Labels used in messages: Keywords appears as KeyWords and Comments as Description.
QString PropertyName(engine::Property property) {
  switch (property) {
    case engine::Property::Title:
      return QStringLiteral("Title");
    case engine::Property::Subject:
      return QStringLiteral("Subject");
    case engine::Property::Keywords:
      return QStringLiteral("KeyWords");
    case engine::Property::Comments:
      return QStringLiteral("Description");
    case engine::Property::Author:
      return QStringLiteral("Author");
  }
  return {};
}

// Example: if index 2 holds U+0001, the message ends "(U+0001 at position 3)", with the code in
// upper-case hex padded to four digits and the position counted from 1.
void CheckStorable(engine::Property property, const QString& text) {
  const qsizetype bad = FindUnstorableCharacter(text);
  if (bad < 0) return;
  throw Failure(QStringLiteral("The %1 text holds a character that a document cannot store "
                               "(U+%2 at position %3).")
                    .arg(PropertyName(property))
                    .arg(QString::number(uint(text.at(bad).unicode()), 16)
                             .toUpper()
                             .rightJustified(4, QLatin1Char('0')))
                    .arg(bad + 1));
}

// parent_ stays null when the format has a parent element that the file lacks; ensureParent
// creates it on the first write.
ElementProperties::ElementProperties(const PropertyFormat& format, pugi::xml_node root)
    : format_(&format),
      root_(root),
      parent_(format.parent ? FindChild(root, format.parent->ns, format.parent->local) : root) {}

pugi::xml_node ElementProperties::ensureParent() {
  // Appended at the end of the root. It is only reached for a format with a parent, since
  // otherwise parent_ is the root itself.
  if (!parent_) parent_ = NewElement(root_, *format_->parent, {});
  return parent_;
}

namespace {

template <typename Key>
const ElementName* Find(const std::vector<std::pair<Key, ElementName>>& rows, Key key) {
  // The first matching row wins; a key absent from the table gives null.
  for (const auto& [each, name] : rows)
    if (each == key) return &name;
  return nullptr;
}

// The element of a property the format keeps; throws vm::Failure for one it
// does not.
const ElementName& Kept(const ElementName* name, engine::Property property) {
  if (!name)
    throw Failure(QStringLiteral("The document's format has no place for the %1 property.")
                      .arg(PropertyName(property)));
  return *name;
}

}  // namespace

const ElementName* ElementProperties::nameOf(engine::Property property) const {
  return Find(format_->properties, property);
}

QString ElementProperties::firstText(const ElementName* name) const {
  // Empty when the parent is missing, the table has no such name, or no such element exists.
  return parent_ && name ? ElementText(FindChild(parent_, name->ns, name->local)) : QString();
}

std::vector<pugi::xml_node> ElementProperties::elements(const ElementName& name) const {
  return Children(parent_, name);
}

QString ElementProperties::value(engine::Property property) const {
  // Element-per-keyword formats report the keywords joined by the keyword rule, so set compares
  // like with like.
  if (property == engine::Property::Keywords && format_->keywords == KeywordStorage::ElementEach)
    return engine::JoinKeywords(keywords());
  return firstText(nameOf(property));
}

QStringList ElementProperties::keywords() const {
  // This cannot loop: value calls keywords only for ElementEach, and this branch is for OneText.
  if (format_->keywords == KeywordStorage::OneText)
    return engine::SplitKeywords(value(engine::Property::Keywords));
  QStringList keywords;
  if (const ElementName* name = nameOf(engine::Property::Keywords))
    for (const pugi::xml_node& element : elements(*name)) keywords << ElementText(element);
  return keywords;
}

QString ElementProperties::history(HistoryItem item) const {
  return firstText(Find(format_->history, item));
}

bool ElementProperties::set(engine::Property property, const QString& text) {
  CheckStorable(property, text);
  // Unchanged text writes nothing and returns false; keywords are split first, so the format's own
  // storage decides how they are written.
  if (text == value(property)) return false;
  if (property == engine::Property::Keywords) return setKeywords(engine::SplitKeywords(text));
  return setText(property, text);
}

bool ElementProperties::setKeywords(const QStringList& keywords) {
  for (const QString& keyword : keywords) CheckStorable(engine::Property::Keywords, keyword);
  // Compared as lists, so the same keywords in another order count as a change.
  if (keywords == this->keywords()) return false;
  if (format_->keywords == KeywordStorage::OneText)
    return setText(engine::Property::Keywords, engine::JoinKeywords(keywords));
  const ElementName& name = Kept(nameOf(engine::Property::Keywords), engine::Property::Keywords);
  pugi::xml_node parent = ensureParent();
  const std::vector<pugi::xml_node> old = elements(name);
  // New elements go before the first old one, so the keywords keep their place among siblings; the
  // old ones are removed only afterwards, while the anchor is still in the tree.
  const pugi::xml_node anchor = old.empty() ? pugi::xml_node() : old.front();
  for (const QString& keyword : keywords) SetElementText(NewElement(parent, name, anchor), keyword);
  for (const pugi::xml_node& element : old) parent.remove_child(element);
  return true;
}

bool ElementProperties::setText(engine::Property property, const QString& text) {
  const ElementName& name = Kept(nameOf(property), property);
  pugi::xml_node parent = ensureParent();
  std::vector<pugi::xml_node> old = elements(name);
  // An empty property is not written at all, as the office does.
  if (!text.isEmpty()) {
    // Reuses the first existing element, so its position in the parent is kept.
    SetElementText(old.empty() ? NewElement(parent, name, {}) : old.front(), text);
    if (!old.empty()) old.erase(old.begin());
  }
  // Where a file had several, the others would say something else to
  // whoever reads another one.
  for (const pugi::xml_node& element : old) parent.remove_child(element);
  // Always true: callers have already ruled out an unchanged value.
  return true;
}

}  // namespace vm::engines::builtin
