#pragma once
// "Add All Calc File(s) In Folder": pick a folder and add every spreadsheet in
// its tree.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vm {

class WindowPointer;

// Asks for a folder (opening at the one chosen last), remembers it, and with
// the hourglass shown appends every file beneath it that matches one of the
// patterns. Files and folders whose names are not text are named in one box
// afterwards.
void AddWholeFolder(QWidget* owner, WindowPointer& pointer, const QStringList& patterns,
                    const std::function<void(const QString&)>& appendFile);

}  // namespace vm
