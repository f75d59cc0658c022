/*
 * Starts a run's undo journal, asking before going on without one, and undoes the newest run,
 * showing a box either way.
 */
#include "update/UndoLastRun.h"

#include "shell/AppTitle.h"
#include "shell/ErrorBox.h"
#include "shell/Failure.h"
#include "shell/Texts.h"
#include "undo/UndoRun.h"

namespace vm {

bool StartRunJournal(std::unique_ptr<undo::RunJournal>& journal, QWidget* owner) {
  const auto failure = Attempt([&] { journal = undo::RunJournal::Begin(Text::kWindowsRun); });
  if (!failure) return true;
  // Begin's failure left journal unassigned; the question's default of No ends the run.
  return AskYesNo(owner, Text::kJournalUnwritable.arg(*failure), Answer::No) == Answer::Yes;
}

void UndoLastRun(QWidget* owner) {
  const QString runId = undo::LastRunToUndo();
  if (runId.isEmpty()) {
    ShowMessageBox(owner, Text::kNothingToUndo);
    return;
  }
  ShowMessageBox(owner, undo::ReportText(runId, undo::UndoRun(runId)));
}

}  // namespace vm
