#pragma once
#include <QString>

class QWidget;

namespace vm {

// The desktop's folder picker, opening at the given folder (its own default
// when that is empty or gone). Only real folders can be chosen. Returns the
// folder without a trailing separator, except a root, which keeps its own;
// empty when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);

}  // namespace vm
