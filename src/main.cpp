// Vellumark: changes Title, Subject, Keywords and Comments of many spreadsheets
// in one batch.
#include <QApplication>

#include "app/Form1.h"
#include "office/Engines.h"
#include "shell/Layout.h"
#include "shell/Program.h"
#include "shell/ProgramIcon.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vellumark"));
  QApplication::setOrganizationName(QStringLiteral("Kelvarin"));
  QApplication::setDesktopFileName(QStringLiteral("vellumark"));
  // Every box and dialog shows the program's icon, not a generic one.
  QApplication::setWindowIcon(vm::ProgramIcon());
  vm::AtProgramEnd([] { vm::office::bridge().Shutdown(); });

  vm::Form1 form1;
  if (!form1.Form_Load()) vm::EndProgram(0);
  vm::CentreOnScreen(&form1);
  form1.show();
  const int code = QApplication::exec();
  vm::EndProgram(code);
}
