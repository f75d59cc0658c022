#pragma once
// "Add Calc File(s)": the multi-select file dialog.
#include <QString>
#include <QStringList>
#include <functional>

#include "shell/Ui.h"

class QWidget;

namespace vm {

// The length the file dialog's selection buffer would need for this selection,
// as the Windows dialog of the first release filled it: the path itself for one
// file, else the folder and, per file, a NUL and the name. Beyond 30000
// characters that dialog refused the selection, and so does this program.
qsizetype SelectionBufferLengthNeeded(const QStringList& paths);
constexpr qsizetype kDialogBufferLength = 30000;

// Shows the dialog with the title and filter of offered and appends the chosen
// files.
void AddFilesByDialog(QWidget* owner, const OpenFilesRequest& offered,
                      const std::function<void(const QString&)>& appendFile);

}  // namespace vm
