#include "office/IsInstalled.h"

#include <QUrl>

#include "office/EngineChoice.h"
#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/Ui.h"

namespace vm {

QString OfficeMissingText() {
  return QStringLiteral("Error 214878392") + QStringLiteral("\r\n\r\n") +
         QStringLiteral(
             "OpenOffice is required to run this software. It is not installed on this computer.") +
         QStringLiteral("\r\r") + QStringLiteral("Woud you like to open this site now?") +
         QStringLiteral("\r\n\r\n") +
         QStringLiteral(
             "(If you think this error is a mistake and you have OpenOffice installed, please "
             "email "
             "a screenshot of this error message and a screenshot of the OpenOffice 'About' window "
             "to ") +
         kSupportEmail + QStringLiteral(")");
}

bool CheckOfficeInstalled() {
  // Every failure here is swallowed: a step that fails is skipped.
  bool reached = false;
  // Only the choice "office" starts an office here; the others need none at
  // start-up, or start it when a file first needs it.
  Attempt([&] {
    office::CurrentEngine().Start();
    reached = true;
  });
  if (reached) return true;

  Answer answer = Answer::No;
  Attempt([&] { answer = AskYesNo(nullptr, OfficeMissingText()); });
  if (answer == Answer::Yes) Attempt([] { ui().OpenWithDesktop(QUrl(kOfficeDownloadPage)); });
  return false;
}

}  // namespace vm
