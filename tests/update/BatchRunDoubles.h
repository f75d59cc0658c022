#pragma once
// What the batch run reads and drives, without windows: a plain file list, the
// property choices and a display that records what it was told.
#include <QHash>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

#include "shell/Failure.h"
#include "support/ScriptedUi.h"
#include "update/FileSource.h"
#include "update/PropertyChoices.h"

namespace vm::test {

class ListOfFiles final : public FileSource {
 public:
  int FileCount() const override { return static_cast<int>(paths.size()); }
  QString FileAt(int position) const override {
    if (position < 1 || position > paths.size()) throw Failure(QStringLiteral("Invalid key"));
    return paths[position - 1];
  }
  // Tests change paths directly, so the revision is the list's content.
  std::uint64_t Revision() const override { return qHash(paths); }
  QStringList paths;
};

struct Choices final : PropertyChoices {
  bool UseFileNameAsTitle() const override { return useFileName; }
  bool ChangeTo(Property property) const override { return changeTo.count(property) > 0; }
  QString Text(Property property) const override {
    const auto found = texts.find(property);
    return found == texts.end() ? QString() : found->second;
  }
  QString OutputFolder() const override { return folder; }
  bool TextsAreFormats() const override { return formats; }
  plan::Edits MoreEdits() const override { return more; }

  bool formats = false;
  plan::Edits more;
  bool useFileName = false;
  std::set<Property> changeTo;
  std::map<Property, QString> texts;
  QString folder;
};

// What the run showed, in order: "value 50", "text ...", "hourglass on".
struct Display final : ProgressDisplay {
  void SetProgressValue(double percent) override { events << QStringLiteral("value %1").arg(percent); }
  void SetProgressText(const QString& text) override { events << QStringLiteral("text ") + text; }
  void SetHourglass(bool on) override {
    events << (on ? QStringLiteral("hourglass on") : QStringLiteral("hourglass off"));
  }
  QStringList events;
};

// The step labels of the error boxes shown, in order.
inline std::vector<int> ErrorLabels(const ScriptedUi& ui) {
  std::vector<int> labels;
  for (const auto& message : ui.messages) {
    if (message.caption != QLatin1String("Application Error")) continue;
    const qsizetype at = message.text.indexOf(QStringLiteral("at line "));
    labels.push_back(message.text.mid(at + 8).section(QLatin1Char('\r'), 0, 0).toInt());
  }
  return labels;
}

}  // namespace vm::test
