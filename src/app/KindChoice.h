#pragma once
// Which kinds of document the main window's commands take: spreadsheets, as
// the buttons' captions say, or every kind the engines change. Remembered in
// the settings; the list takes whatever the commands give it.
#include <QString>
#include <QStringList>

#include "engine/DocumentKinds.h"
#include "shell/Ui.h"

namespace vm {

using KindChoice = engine::KindSet;

// A missing or unknown setting reads as Spreadsheets (engines::ChosenKinds).
KindChoice ReadKindChoice();
// Also has the windows' engine made again for the next run, with these kinds.
void WriteKindChoice(KindChoice choice);

// What "Add Calc File(s)" offers in its dialog: ".ods" documents and ".ots"
// templates, or every kind, flat files included.
OpenFilesRequest AddFilesRequest(KindChoice choice);

// The patterns "Add All Calc File(s) In Folder" gathers: ".ods" alone (no
// templates), or every kind.
QStringList FolderPatterns(KindChoice choice);

}  // namespace vm
