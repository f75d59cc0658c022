/*
 * Maps each Property to its field in Properties and Changes through one template, and gives the
 * Document defaults that engines may override: custom changes are refused unless there are none,
 * and keywords are read by splitting the Keywords text.
 */
#include "engine/Engine.h"

#include "engine/FailureTexts.h"
#include "engine/Keywords.h"
#include "shell/Failure.h"

namespace vm::engine {
namespace {

// Author is returned only when the group has an author member, as Changes does; for Properties the
// switch leaves it to the fall-back below.
template <typename Value, typename Group>
Value& Member(Group& group, Property property) {
  switch (property) {
    case Property::Author:
      if constexpr (requires { group.author; }) return group.author;
      break;
    case Property::Title:
      return group.title;
    case Property::Subject:
      return group.subject;
    case Property::Keywords:
      return group.keywords;
    case Property::Comments:
      return group.comments;
  }
  return group.title;
}

const QString kNoText;

}  // namespace

QString& Properties::operator[](Property property) {
  Q_ASSERT(property != Property::Author);
  return Member<QString>(*this, property);
}
const QString& Properties::operator[](Property property) const {
  // Properties holds no author, so the const index answers Author with one shared empty text.
  if (property == Property::Author) return kNoText;
  return Member<const QString>(*this, property);
}

std::optional<QString>& Changes::operator[](Property property) {
  return Member<std::optional<QString>>(*this, property);
}
const std::optional<QString>& Changes::operator[](Property property) const {
  return Member<const std::optional<QString>>(*this, property);
}

void Document::ApplyCustom(const CustomChanges& changes) {
  // An empty group passes, so callers may apply custom changes unconditionally.
  if (!changes.empty()) throw Failure(NoCustomPropertiesText());
}

bool Changes::empty() const {
  // keywordList counts on its own, so a group holding only the keyword list is not empty.
  return !title && !subject && !keywords && !keywordList && !comments && !author;
}

QStringList Document::ReadKeywords() const { return SplitKeywords(Read().keywords); }

}  // namespace vm::engine
