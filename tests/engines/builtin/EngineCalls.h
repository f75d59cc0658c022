#pragma once
// One file through an office bridge the way the batch run calls it: service
// manager, desktop, load, dispatcher, frame, document information, the
// properties dispatch with its ten records, the save dispatch, close.
#include <QString>
#include <optional>
#include <ostream>

#include "engine/Engine.h"
#include "update/OfficeBridge.h"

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

// The file URL the batch run hands over.
QString UrlOf(const QString& path);

// Throws vm::Failure from the first call that fails (the document is closed
// all the same).
void ChangeProperties(bridge::OfficeBridge& bridge, const QString& source, const QString& output,
                      const EngineChoices& choices);
FourValues ReadProperties(bridge::OfficeBridge& bridge, const QString& path);

// The same straight through an engine: open, apply the changes, save as a
// spreadsheet, close, and wait until the output is on disk.
void ChangeProperties(engine::Engine& engine, const QString& source, const QString& output,
                      const EngineChoices& choices);
FourValues ReadProperties(engine::Engine& engine, const QString& path);

}  // namespace vm::test
