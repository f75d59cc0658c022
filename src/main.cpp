// Vellumark: changes Title, Subject, Keywords and Comments of many spreadsheets
// in one batch.
#include <QApplication>

#include "app/MainWindow.h"
#include "gui/Layout.h"
#include "gui/ProgramIcon.h"
#include "gui/QtUi.h"
#include "engines/EngineChoice.h"
#include "shell/Constants.h"
#include "shell/Program.h"
#include "shell/TimeZone.h"

int main(int argc, char** argv) {
  vm::ReadTimeZoneOnce();
  QApplication app(argc, argv);
  QApplication::setApplicationName(vm::kProductName);
  QApplication::setOrganizationName(vm::kSettingsApplication);
  QApplication::setDesktopFileName(QStringLiteral("vellumark"));
  // Every box and dialog shows the program's icon, not a generic one.
  QApplication::setWindowIcon(vm::ProgramIcon());
  vm::SetUi(vm::MakeQtUi());
  vm::AtProgramEnd([] { vm::engines::CurrentEngine().Shutdown(); });

  vm::MainWindow mainWindow;
  if (!mainWindow.runStartUp()) vm::EndProgram(0);
  vm::CentreOnScreen(&mainWindow);
  mainWindow.show();
  const int code = QApplication::exec();
  vm::EndProgram(code);
}
