#pragma once
// "Add Calc File(s)": the multi-select file dialog.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vm {

// The length of the text a Windows file dialog would return for this
// selection: the path itself for one file, else the folder and, per file, a NUL
// and the name. Beyond 30000 characters the dialog refuses the selection.
qsizetype WindowsSelectionLength(const QStringList& paths);
constexpr qsizetype kDialogBufferLength = 30000;

void AddFilesByDialog(QWidget* owner, const std::function<void(const QString&)>& appendFile);

}  // namespace vm
