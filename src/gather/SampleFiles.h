#pragma once
// The sample spreadsheets that ship in the "Samples" folder beside the program:
// recorded once at start-up, loaded into the list on request.
#include <QString>
#include <functional>

class QWidget;

namespace vm {

// The program folder's "Samples" folder.
QString SampleFolder();
// The full paths of the files now in the sample folder, joined with "|".
QString SampleListText();
// Records the sample list, scrambled, in the setting "Snapshot" (also when it
// is empty, so a later start tries again).
void SaveSampleList();

// Appends each recorded sample that still exists and is not listed yet, then
// offers to open the sample folder. Failures show the error box and end it.
void LoadSampleFiles(QWidget* owner, const std::function<bool(const QString&)>& listContains,
                     const std::function<void(const QString&)>& appendFile);

}  // namespace vm
