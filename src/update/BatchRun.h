#pragma once
// The batch run behind "Start Changing Properties": for every file in the list
// it opens the file in the office, sets Title, Subject, Keywords and Comments as
// the property window says, saves it as an .ods spreadsheet into the output
// folder and closes it. Every step that fails shows the error box and the run
// goes on, but for a failure of the output folder itself (gone, read-only,
// full): that stops the run, with one box saying how many files were not done.
#include <QSet>
#include <QString>

#include "update/FileSource.h"
#include "update/PropertyChoices.h"

class QWidget;

namespace vm {

// busy is the property window's run-in-progress flag: a click while it is set is ignored.
// Choices are read for every file, so a change made during the run applies
// from the next file on. owner is the window the messages belong to.
// shownAsRefused: the positions of files the preview showed as refused, when
// the run starts from it; they are passed over without a box per failing
// step, as the person has seen why already.
void RunBatch(bool& busy, const FileSource& files, const PropertyChoices& choices,
              ProgressDisplay& display, QWidget* owner, const QSet<int>& shownAsRefused = {});

// Waits the given seconds by the time of day (across midnight too) while the
// windows keep taking events; never returns early and never spins.
void Pause(double seconds);

}  // namespace vm
