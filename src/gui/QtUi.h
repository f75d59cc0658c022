#pragma once
// The desktop side of the Ui seam: Qt's message boxes and dialogs,
// QDesktopServices.
#include <QString>
#include <memory>

#include "shell/Ui.h"

class QMessageBox;
class QWidget;

namespace vm {

std::unique_ptr<Ui> MakeQtUi();

// A message box as the program shows it. Its text is plain: a file name such
// as "<h1>x<img src=x>" must be shown, not drawn.
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* owner, const QString& text,
                                             const QString& caption, Buttons buttons, Icon icon);

// Qt's own settings file (QtProject.conf) keeps the file dialog's recent
// folders. Makes it readable by the user only, creating it if need be; Qt
// keeps the mode of the file it rewrites.
void KeepQtSettingsPrivate();
// Where that file is.
QString QtSettingsFilePath();

}  // namespace vm
