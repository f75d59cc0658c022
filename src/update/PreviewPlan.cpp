#include "update/PreviewPlan.h"

#include <QDir>
#include <QFileInfo>

#include "engine/EngineFailures.h"
#include "engine/Keywords.h"
#include "engine/OutputPath.h"
#include "shell/FileTests.h"
#include "shell/Texts.h"
#include "update/OutputGuard.h"

namespace vm::preview {
namespace {

constexpr std::array<Property, 4> kProperties = {Property::Title, Property::Subject,
                                                 Property::Keywords, Property::Comments};

engine::Property EngineProperty(Property property) {
  return static_cast<engine::Property>(static_cast<int>(property));
}

}  // namespace

Choices SnapshotOf(const PropertyChoices& choices, bool officeAvailable) {
  Choices snapshot;
  snapshot.titleFromFileName = choices.UseFileNameAsTitle();
  for (const Property property : kProperties)
    if (choices.ChangeTo(property)) snapshot.changeTo[int(property)] = choices.Text(property);
  snapshot.outputFolder = choices.OutputFolder();
  snapshot.officeAvailable = officeAvailable;
  return snapshot;
}

Listing::Listing(const FileSource& files) : revision_(files.Revision()) {
  const int count = files.FileCount();
  paths_.reserve(count);
  for (int position = 1; position <= count; ++position) paths_ << files.FileAt(position);
}

Row ListedRow(const QString& source, const Choices& choices) {
  Row row;
  row.source = source;
  row.output = OutputPathFor(source, choices.outputFolder, QDir::separator());
  return row;
}

RowPlanner::RowPlanner(const FileSource& files, const Choices& choices)
    : files_(files), choices_(choices), folderThere_(IsFolder(choices.outputFolder)) {}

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
  for (int position = 1; position <= count; ++position) rows.push_back(planner.Plan(position));
  return rows;
}

void ReadRow(Row& row, engine::Engine& reader, const Choices& choices) {
  if (row.status == Status::Refused) return;
  try {
    const std::unique_ptr<engine::Document> document = reader.Open(row.source);
    row.current = document->Read();
    document->Close();
  } catch (const engine::OtherFormatFailure& failure) {
    row.status = choices.officeAvailable ? Status::NeedsOffice : Status::Refused;
    row.reason = failure.description();
    return;
  } catch (const std::exception& failure) {
    row.status = Status::Refused;
    row.reason = DescriptionOf(failure);
    return;
  }
  row.next = row.current;
  if (choices.titleFromFileName) row.next.title = GetFileName(row.source, QDir::separator());
  for (const Property property : kProperties) {
    if (property == Property::Title && choices.titleFromFileName) continue;
    if (const auto& text = choices.changeTo[int(property)])
      row.next[EngineProperty(property)] =
          property == Property::Keywords ? engine::JoinKeywords(engine::SplitKeywords(*text))
                                         : *text;
  }
  row.status = row.next == row.current ? Status::NoChange : Status::WillChange;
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
  return {};
}

}  // namespace vm::preview
