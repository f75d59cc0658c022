#pragma once
// How the program's message boxes look beyond Qt's defaults.
#include <QString>

class QMessageBox;

namespace vm {

// Gives the box the program's icon, keeps each line of its text whole as far
// as the screen allows, and makes it wide enough for its caption in a window
// manager's title bar. Text and caption stay as they are.
void DressMessageBox(QMessageBox& box, const QString& text, const QString& caption);

}  // namespace vm
