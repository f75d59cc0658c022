#pragma once
// One file straight through an engine: open, apply the changes, save as a
// spreadsheet, close.
#include <QString>
#include <optional>
#include <ostream>

#include "engine/Engine.h"

namespace vm::test {

// A property's choice: a text for "Change to:", none for "Do not change".
struct EngineChoices {
  std::optional<QString> title, subject, keywords, description;
};

struct FourValues {
  QString title, subject, keywords, description;
  bool operator==(const FourValues&) const = default;
};
inline void PrintTo(const FourValues& v, std::ostream* out) {
  *out << "{title \"" << v.title.toStdString() << "\", subject \"" << v.subject.toStdString()
       << "\", keywords \"" << v.keywords.toStdString() << "\", description \""
       << v.description.toStdString() << "\"}";
}

// Waits until the output is on disk; throws vm::Failure from the first call
// that fails (the document is closed all the same).
void ChangeProperties(engine::Engine& engine, const QString& source, const QString& output,
                      const EngineChoices& choices);
FourValues ReadProperties(engine::Engine& engine, const QString& path);

}  // namespace vm::test
