#pragma once
// What a run would do to each listed file, worked out without writing
// anything: its output path, its current properties and those the run would
// write, and whether the run would change it, leave it as it is or refuse it.
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include <QStringList>

#include "engine/DocumentKinds.h"
#include "engine/Engine.h"
#include "plan/FileChanges.h"
#include "update/FileSource.h"
#include "update/OutputGuard.h"
#include "update/PropertyChoices.h"

namespace vm::preview {

// The property window's choices at one moment; the run it shows is the run
// made with these.
struct Choices {
  plan::Edits edits;
  QString outputFolder;
  engine::KindSet kinds = engine::KindSet::Spreadsheets;  // what the windows take
  bool officeAvailable = true;  // the engine choice may send other formats to an office
  bool operator==(const Choices&) const = default;
};
Choices SnapshotOf(const PropertyChoices& choices, bool officeAvailable);

enum class Status { Reading, WillChange, NoChange, Refused, NeedsOffice };

struct Row {
  QString source;
  QString output;
  engine::Properties current, next;
  // What the run writes besides the four texts: the author and custom
  // properties that change.
  std::vector<plan::PropertyChange> otherChanges;
  std::vector<plan::CustomChange> customChanges;
  Status status = Status::Reading;
  QString reason;  // why it is refused, or what else the run does (replaces a file)
  QString also;    // what the run writes that has no column (the author, custom properties)
};

// The listed files at one moment: a copy to plan from away from the window
// while the list itself may change.
class Listing final : public FileSource {
 public:
  explicit Listing(const FileSource& files);
  int FileCount() const override { return int(paths_.size()); }
  QString FileAt(int position) const override { return paths_.at(position - 1); }
  std::uint64_t Revision() const override { return revision_; }

 private:
  QStringList paths_;
  std::uint64_t revision_;
};

// A row before planning: the file and where the run would save it.
Row ListedRow(const QString& source, const Choices& choices);

// Plans the rows one at a time in run order, each with its output path and
// the refusals that need no reading (the output folder, name clashes). It
// looks at the file system, so a window plans away from its event loop.
class RowPlanner {
 public:
  RowPlanner(const FileSource& files, const Choices& choices);
  Row Plan(int position);

 private:
  const FileSource& files_;
  const Choices& choices_;
  bool folderThere_;
  OutputGuard guard_;
};

// One planned row per listed file, in run order.
std::vector<Row> PlanRows(const FileSource& files, const Choices& choices);

// Reads the file through reader (never an office) and completes its row with
// what the run would write (plan::ChangesFor).
void ReadRow(Row& row, engine::Engine& reader, const Choices& choices);

// The words for a status, as the table shows and filters them.
QString StatusText(Status status);

}  // namespace vm::preview
