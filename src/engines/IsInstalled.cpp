#include "engines/IsInstalled.h"

#include <QUrl>

#include "engines/EngineChoice.h"
#include "shell/AppTitle.h"
#include "shell/Constants.h"
#include "shell/ErrorBox.h"
#include "shell/Texts.h"
#include "shell/Ui.h"

namespace vm {

QString OfficeMissingText() { return Text::kOfficeMissing.arg(kSupportEmail); }

bool CheckOfficeInstalled() {
  // Every failure here is swallowed: a step that fails is skipped.
  bool reached = false;
  // Only the choice "office" starts an office here; the others need none at
  // start-up, or start it when a file first needs it.
  Attempt([&] {
    engines::CurrentEngine().Start();
    reached = true;
  });
  if (reached) return true;

  Answer answer = Answer::No;
  Attempt([&] { answer = AskYesNo(nullptr, OfficeMissingText()); });
  if (answer == Answer::Yes) Attempt([] { ui().OpenWithDesktop(QUrl(kOfficeDownloadPage)); });
  return false;
}

}  // namespace vm
