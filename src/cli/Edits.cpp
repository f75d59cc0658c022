#include "cli/Edits.h"

#include "cli/InputLimits.h"

namespace vm::cli {

qint64 StoredBytes(const Edits& edits) {
  qint64 bytes = 0;
  for (const engine::Property property : engine::kSettableProperties) {
    const plan::PropertyRule& rule = plan::RuleFor(edits, property);
    bytes += limits::StoredBytes(rule.text.value_or(QString())) +
             limits::StoredBytes(rule.format.value_or(QString()));
  }
  bytes += limits::StoredBytes(edits.addKeywords);
  for (const auto& [name, value] : edits.custom)
    bytes += limits::StoredBytes(name) + (value ? limits::StoredBytes(value->text) : 0);
  for (const auto& [name, cell] : edits.customCells)
    bytes += limits::StoredBytes(name) + limits::StoredBytes(cell);
  return bytes;
}

Edits EditsOf(const Options& options) {
  Edits edits;
  edits.title = options.title;
  edits.subject = options.subject;
  edits.keywords = options.keywords;
  edits.comments = options.comments;
  edits.author = options.author;
  edits.addKeywords = options.addKeywords;
  edits.removeKeywords = options.removeKeywords;
  edits.custom = options.custom;
  return edits;
}

}  // namespace vm::cli
