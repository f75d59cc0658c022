#pragma once
// The windows' side of the undo journal: starting a run's journal, and "Undo
// Last Run".
#include <memory>

#include "undo/RunJournal.h"

class QWidget;

namespace vm {

// The journal for a run of the windows. When it cannot be written, asks
// whether to go on without undo: false when the user says no (nothing has
// been changed then); true with no journal when the user says yes.
bool StartRunJournal(std::unique_ptr<undo::RunJournal>& journal, QWidget* owner);

// Takes back the newest run not undone yet and says what it did.
void UndoLastRun(QWidget* owner);

}  // namespace vm
