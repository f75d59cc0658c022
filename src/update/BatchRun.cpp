#include "update/BatchRun.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/EngineFailures.h"
#include "engine/OutputPath.h"
#include "engines/EngineChoice.h"
#include "plan/FileChanges.h"
#include "save/SaveFolder.h"
#include "shell/AppTitle.h"
#include "shell/Clock.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Failure.h"
#include "shell/FileTests.h"
#include "shell/Texts.h"
#include "shell/Yield.h"
#include "update/OutputGuard.h"
#include "update/UndoLastRun.h"

namespace vm {
namespace {

// Calls through an empty reference fail the way the first release's object
// references did, so a file that did not open fails each later step.
template <typename T>
T& Use(const std::unique_ptr<T>& object) {
  if (!object) throw Failure(Text::kObjectNotSet);
  return *object;
}

// Applies the plan's changes for the document at path, all or nothing for
// each group.
void ApplyPlan(engine::Document& document, const QString& path, const plan::Edits& edits) {
  const plan::Current current = plan::CurrentOf(document, edits, path);
  const std::vector<plan::PropertyChange> changes = plan::ChangesFor(edits, path, current);
  const std::vector<plan::CustomChange> custom = plan::CustomChangesFor(edits, current.custom, path);
  if (!changes.empty()) document.Apply(plan::ToEngineChanges(changes));
  if (!custom.empty()) document.ApplyCustom(plan::ToEngineChanges(custom));
}

}  // namespace

void Pause(double seconds) {
  const double start = SecondsSinceMidnight();
  for (;;) {
    const double now = SecondsSinceMidnight();
    double elapsed = now - start;
    if (now < start) elapsed += 86400;
    if (!(elapsed < seconds)) return;
    // Wake up now and then to read the clock again: it is the only judge.
    const double remainingMs = (seconds - elapsed) * 1000;
    WaitForEvents(static_cast<int>(std::clamp(std::ceil(remainingMs), 1.0, 100.0)));
  }
}

void RunBatch(bool& busy, const FileSource& files, const PropertyChoices& choices,
              ProgressDisplay& display, QWidget* owner, const QSet<int>& shownAsRefused) {
  Steps steps(ErrorTag::kStart);
  if (busy) return;  // 100
  steps.Run(102, [&] { busy = true; });

  if (!steps.Test(104, [&] { return files.FileCount() > 0; })) {
    steps.Run(254, [&] { ShowMessageBox(owner, Text::kNoFilesAdded); });
    steps.Run(256, [&] { busy = false; });
    return;
  }
  if (!steps.Test(106, [&] { return IsFolder(choices.OutputFolder()); })) {
    steps.Run(252, [&] { ShowMessageBox(owner, Text::kOutputFolderMissing); });
    steps.Run(256, [&] { busy = false; });
    return;
  }

  // Every file the run replaces is kept first, so the run can be taken back.
  std::unique_ptr<undo::RunJournal> journal;
  if (!StartRunJournal(journal, owner)) {
    steps.Run(256, [&] { busy = false; });
    return;
  }
  const undo::JournalScope journalInForce(journal.get());
  // Every save of the run goes into the output folder as it is now, whatever
  // engine saves it; nothing of the run stays open after it.
  const engine::SaveBatch batch({choices.OutputFolder()});
  const QChar separator = QDir::separator();
  // Other kinds keep their extension only where the windows take every kind.
  const engine::KindSet kinds = engines::ChosenKinds();
  engine::Engine* engine = nullptr;
  std::unique_ptr<engine::Document> document;

  OutputGuard outputs;

  int last = 0;
  steps.Run(112, [&] { last = files.FileCount(); });
  // A failure of the output folder itself (gone, read-only, full) would meet
  // every file after it: the run stops there and says so once.
  std::optional<QString> stoppedBy;
  int notDone = 0;
  for (int i = 1; i <= last && !stoppedBy; ++i) {
    // A position the shrunken list no longer has leaves no path to work on.
    QString source;
    steps.Run(114, [&] { source = files.FileAt(i); });
    steps.Run(116, [&] {
      const int count = files.FileCount();
      if (count == 0) throw Failure(Text::kDivisionByZero);
      display.SetProgressValue(static_cast<double>(i) / count * 100);
    });
    steps.Run(118, [&] {
      display.SetProgressText(Text::kProcessingBeforeFileName + GetFileName(source, separator));
    });
    steps.Run(120, [] { Yield(); });
    steps.Run(122, [&] { display.SetHourglass(true); });

    QString stem, outputPath;
    steps.Run(126, [&] { stem = OutputStem(source, separator); });
    steps.Run(136, [&] {
      outputPath =
          OutputPath(choices.OutputFolder(), stem, separator, OutputExtension(source, kinds));
    });
    if (shownAsRefused.contains(i)) continue;
    // The output path is whole (140); before the office is asked for anything
    // (142), make sure saving there loses nothing the run needs or made. A file
    // that would is reported and left alone, and the run goes on.
    const bool mayBeSaved = steps.Run(141, [&] {
      if (const auto refusal = outputs.Refusal(files, i, source, outputPath))
        throw Failure(*refusal);
    });
    if (!mayBeSaved) continue;

    // The engine is asked for every file, so a run reaches the one in force.
    steps.Run(142, [&] { engine = &engines::CurrentEngine(); });
    steps.Run(144, [&] {
      if (!engine) throw Failure(Text::kObjectNotSet);
    });
    // Nothing of the previous file may be saved under this file's name.
    document.reset();
    steps.Run(146, [&] {
      if (!engine) throw Failure(Text::kObjectNotSet);
      document = engine->Open(source);
    });
    // A file that did not open fails each step that works on it, as the
    // first release's office did.
    const auto onDocument = [&](int label) { steps.Run(label, [&] { Use(document); }); };
    onDocument(150);
    onDocument(152);
    onDocument(154);
    steps.Run(156, [] { Yield(); });
    steps.Run(158, [] { Yield(); });

    // What the run writes is the plan's, built up from the choices as they
    // stand for this file. A property the run keeps stays as the document has
    // it: reading it fails where the document cannot be read (an office that
    // ended).
    plan::Edits edits;
    const auto keep = [&](int label) { steps.Run(label, [&] { Use(document).Read(); }); };
    const auto changeTo = [&](int label, Property property) {
      steps.Run(label, [&] {
        plan::RuleFor(edits, property) = BoxRule(choices.Text(property), choices.TextsAreFormats());
      });
    };
    if (steps.Test(164, [&] { return choices.UseFileNameAsTitle(); }))
      steps.Run(170, [&] { edits.title.fromFileName = true; });
    else if (steps.Test(172, [&] { return choices.ChangeTo(Property::Title); }))
      changeTo(178, Property::Title);
    else
      keep(180);
    for (const auto& [property, test] : {std::pair{Property::Subject, 182},
                                         std::pair{Property::Keywords, 192},
                                         std::pair{Property::Comments, 202}}) {
      if (steps.Test(test, [&] { return choices.ChangeTo(property); }))
        changeTo(test + 6, property);
      else
        keep(test + 8);
    }

    steps.Run(220, [&] {
      AddMoreEdits(edits, choices.MoreEdits());
      ApplyPlan(Use(document), source, edits);
    });
    bool folderRefused = false;
    const bool savedAs = steps.Run(226, [&] {
      try {
        Use(document).SaveAs(outputPath, engine::SaveKind::Spreadsheet);
      } catch (const engine::FolderFailure& failure) {
        folderRefused = true;
        stoppedBy = failure.description();
        notDone = last - i + 1;
      } catch (const engine::RunFailure& failure) {
        folderRefused = true;
        stoppedBy = failure.description();
        notDone = last - i + 1;
      }
    });
    if (savedAs && !folderRefused) outputs.Saved(source, outputPath);
    // An office may still be busy with the file it saved.
    steps.Run(228, [&] { Pause(document ? document->PauseAfterSaveSeconds() : 0); });
    steps.Run(230, [] { Yield(); });
    steps.Run(232, [] { Yield(); });
    steps.Run(234, [&] { Use(document).Close(); });
    steps.Run(236, [&] { document.reset(); });
  }

  steps.Run(240, [&] { display.SetHourglass(false); });
  steps.Run(242, [&] { display.SetProgressValue(0); });
  steps.Run(244, [&] { display.SetProgressText(Text::kProgressBarIdle); });
  // Saves may still be on their way to the disk: "Done." waits for them, and
  // each that failed late gets its own box first, but for those the output
  // folder refused, which count among the files not done.
  std::vector<engine::LateFailure> lateFailures;
  steps.Run(246, [&] { lateFailures = engines::CurrentEngine().FinishSaves(); });
  std::optional<QString> lateFolderFailure;
  for (const engine::LateFailure& failure : lateFailures) {
    if (failure.folder.isEmpty() && !failure.stopsRun) {
      steps.Run(246, [&] { throw Failure(failure.description); });
      continue;
    }
    ++notDone;
    if (!lateFolderFailure) lateFolderFailure = failure.description;
  }
  if (stoppedBy || lateFolderFailure) {
    steps.Pass(stoppedBy ? 226 : 246);
    steps.Fail(stoppedBy.value_or(lateFolderFailure.value_or(QString())) + QLatin1Char(' ') +
               (notDone == 1 ? Text::kRunStoppedOneFileNotDone
                             : Text::kRunStoppedFilesNotDone.arg(notDone)));
  }
  if (journal) steps.Run(248, [&] { journal->Finish(); });
  // A run that stopped is not done.
  if (!stoppedBy) steps.Run(250, [&] { ShowMessageBox(owner, Text::kDone); });
  steps.Run(256, [&] { busy = false; });
}

}  // namespace vm
