/*
 * Works out, without writing anything, what a run would do to each listed file. PlanRows walks the
 * files in position order through one RowPlanner, whose OutputGuard remembers the outputs accepted
 * so far, so a clash found for a row depends on the rows before it. Rows that pass then go one by
 * one through ReadRow, which opens the source and fills in its current and next properties and its
 * final status. SnapshotOf and Listing freeze the choices and the file list so planning can go on
 * while the window's own change.
 */
#include "update/PreviewPlan.h"

#include <QDir>
#include <QFileInfo>

#include "engine/EngineFailures.h"
#include "engine/OutputPath.h"
#include "engines/EngineChoice.h"
#include "shell/FileTests.h"
#include "shell/Texts.h"
#include "update/OutputGuard.h"

namespace vm::preview {

Choices SnapshotOf(const PropertyChoices& choices, bool officeAvailable) {
  Choices snapshot;
  snapshot.edits = EditsOf(choices);
  snapshot.kinds = engines::ChosenKinds();
  snapshot.outputFolder = choices.OutputFolder();
  snapshot.officeAvailable = officeAvailable;
  return snapshot;
}

// Positions are 1-based here as in FileSource, so FileAt(position) maps to paths_[position - 1].
// The revision is copied along with the paths.
Listing::Listing(const FileSource& files) : revision_(files.Revision()) {
  const int count = files.FileCount();
  paths_.reserve(count);
  for (int position = 1; position <= count; ++position) paths_ << files.FileAt(position);
}

Row ListedRow(const QString& source, const Choices& choices) {
  Row row;
  row.source = source;
  row.output = OutputPathFor(source, choices.outputFolder, QDir::separator(), choices.kinds);
  return row;
}

RowPlanner::RowPlanner(const FileSource& files, const Choices& choices)
    : files_(files), choices_(choices), folderThere_(IsFolder(choices.outputFolder)) {}

// A missing output folder refuses every row without asking the guard. Otherwise only a row the
// guard accepts is recorded with Saved, so a refused row never takes its output from the rows
// after it.
Row RowPlanner::Plan(int position) {
  Row row = ListedRow(files_.FileAt(position), choices_);
  if (!folderThere_) {
    row.status = Status::Refused;
    row.reason = Text::kOutputFolderMissing;
  } else if (const auto refusal = guard_.Refusal(files_, position, row.source, row.output)) {
    row.status = Status::Refused;
    row.reason = *refusal;
  } else {
    guard_.Saved(row.source, row.output);
    // An existing output that is a different file from the source gets a note that it will be
    // replaced. The status stays Reading. Saving over the source itself gets no note.
    if (QFileInfo::exists(row.output) && QFileInfo(row.output) != QFileInfo(row.source))
      row.reason = Text::kPreviewReplacesFile;
  }
  return row;
}

std::vector<Row> PlanRows(const FileSource& files, const Choices& choices) {
  RowPlanner planner(files, choices);
  std::vector<Row> rows;
  const int count = files.FileCount();
  rows.reserve(std::size_t(count));
  // Rows must be planned in this order, because the guard's answers depend on what it has already
  // seen.
  for (int position = 1; position <= count; ++position) rows.push_back(planner.Plan(position));
  return rows;
}

// Refused rows are never opened. An OtherFormatFailure becomes NeedsOffice only when the run may
// use an office, and is refused otherwise. Any other exception refuses the row with its
// description.
void ReadRow(Row& row, engine::Engine& reader, const Choices& choices) {
  if (row.status == Status::Refused) return;
  try {
    const std::unique_ptr<engine::Document> document = reader.Open(row.source);
    const plan::Current current = plan::CurrentOf(*document, choices.edits, row.source);
    // The document is closed as soon as its values are taken; the changes are worked out from the
    // copy in current.
    document->Close();
    row.current = current.properties;
    std::vector<plan::PropertyChange> changes =
        plan::ChangesFor(choices.edits, row.source, current);
    row.customChanges = plan::CustomChangesFor(choices.edits, current.custom, row.source);
    // next is computed from every change, the author's included, before the author changes are
    // moved out below.
    row.next = plan::After(row.current, changes);
    // Moving leaves the author elements in changes, so the size of changes is unchanged and still
    // counts toward WillChange.
    for (plan::PropertyChange& change : changes)
      if (change.property == Property::Author) row.otherChanges.push_back(std::move(change));
    row.status = changes.empty() && row.customChanges.empty() ? Status::NoChange
                                                              : Status::WillChange;
    // The status says what the table has no column for.
    QStringList also;
    for (const plan::PropertyChange& change : row.otherChanges)
      also << Text::kPreviewSetsAuthor.arg(change.after);
    for (const plan::CustomChange& change : row.customChanges)
      also << (change.after ? Text::kPreviewSetsCustom.arg(change.name, change.after->text)
                            : Text::kPreviewRemovesCustom.arg(change.name));
    row.also = also.join(QStringLiteral("; "));
  } catch (const engine::OtherFormatFailure& failure) {
    row.status = choices.officeAvailable ? Status::NeedsOffice : Status::Refused;
    row.reason = failure.description();
  } catch (const std::exception& failure) {
    row.status = Status::Refused;
    row.reason = DescriptionOf(failure);
  }
}

QString StatusText(Status status) {
  switch (status) {
    case Status::Reading:
      return Text::kPreviewReading;
    case Status::WillChange:
      return Text::kPreviewWillChange;
    case Status::NoChange:
      return Text::kPreviewNoChange;
    case Status::Refused:
      return Text::kPreviewRefused;
    case Status::NeedsOffice:
      return Text::kPreviewNeedsOffice;
  }
  // Reached only for a value outside the enum, which gets empty text.
  return {};
}

}  // namespace vm::preview
