#pragma once
// The run-time failure texts that every engine gives in the same words.
#include <QString>

namespace vm::engine {

// Reading, changing or saving a document after Close.
QString DocumentClosedText();
// A second Close.
QString AlreadyClosedText();
// A location that is no local file (a URL of another scheme, an empty path).
QString NotLocalText(const QString& location);
// A file that no engine of this build can convert: what stands after
// "The file "name" " and what it would need.
QString NeedsOfficeText(const QString& fileName, const QString& whatItIs);
// Custom properties asked of an engine that cannot store them.
QString NoCustomPropertiesText();
// The office engine was asked for but this build has none.
QString NoOfficeInBuildText();

}  // namespace vm::engine
