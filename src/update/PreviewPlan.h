#pragma once
// What a run would do to each listed file, worked out without writing
// anything: its output path, its current properties and those the run would
// write, and whether the run would change it, leave it as it is or refuse it.
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "engine/Engine.h"
#include "update/FileSource.h"
#include "update/PropertyChoices.h"

namespace vm::preview {

// The property window's choices at one moment; the run it shows is the run
// made with these.
struct Choices {
  bool titleFromFileName = false;
  std::array<std::optional<QString>, 4> changeTo;  // by Property; none: kept
  QString outputFolder;
  bool officeAvailable = true;  // the engine choice may send other formats to an office
  bool operator==(const Choices&) const = default;
};
Choices SnapshotOf(const PropertyChoices& choices, bool officeAvailable);

enum class Status { Reading, WillChange, NoChange, Refused, NeedsOffice };

struct Row {
  QString source;
  QString output;
  engine::Properties current, next;
  Status status = Status::Reading;
  QString reason;  // why it is refused, or what else the run does (replaces a file)
};

// One row per listed file, in run order, with the output paths and the
// refusals that need no reading (the output folder, name clashes).
std::vector<Row> PlanRows(const FileSource& files, const Choices& choices);

// Reads the file through reader (never an office) and completes its row.
void ReadRow(Row& row, engine::Engine& reader, const Choices& choices);

// The words for a status, as the table shows and filters them.
QString StatusText(Status status);

}  // namespace vm::preview
