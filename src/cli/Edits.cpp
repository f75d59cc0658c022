/*
 * Copies the title, subject, keywords, comments, author, keyword additions and removals, and
 * custom properties from the parsed options into one Edits value, which RunSet applies to every
 * file.
 */
#include "cli/Edits.h"

namespace vm::cli {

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
