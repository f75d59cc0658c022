// Vellumark: changes Title, Subject, Keywords and Comments of many spreadsheets
// in one batch.
#include <QApplication>

#include "app/Form1.h"
#include "gui/Layout.h"
#include "gui/QtUi.h"
#include "office/EngineChoice.h"
#include "shell/Program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vellumark"));
  QApplication::setOrganizationName(QStringLiteral("Kelvarin"));
  QApplication::setDesktopFileName(QStringLiteral("vellumark"));
  vm::SetUi(vm::MakeQtUi());
  vm::AtProgramEnd([] { vm::office::CurrentEngine().Shutdown(); });

  vm::Form1 form1;
  if (!form1.Form_Load()) vm::EndProgram(0);
  vm::CentreOnScreen(&form1);
  form1.show();
  const int code = QApplication::exec();
  vm::EndProgram(code);
}
