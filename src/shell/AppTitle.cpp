/*
 * Keeps the title in a function-local static that starts as the product name until SetAppTitle
 * stores the shortened one. Every message box here takes that title as its caption.
 */
#include "shell/AppTitle.h"

#include "shell/Constants.h"

namespace vm {
namespace {
QString& Title() {
  static QString title = kProductName;
  return title;
}
}  // namespace

QString ShortenedTitle(const QString& productName) {
  QString title = productName;
  // The first cut always happens, so "Alpha Beta Gamma" becomes "Alpha Beta"; further cuts follow
  // only while more than 40 characters remain.
  do {
    const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
    if (blank < 0) break;  // nothing left to cut at: keep the whole word
    title.truncate(blank);
  } while (title.size() > 40);
  return title;
}

void SetAppTitle() { Title() = ShortenedTitle(kProductName); }

QString AppTitle() { return Title(); }

void ShowMessageBox(QWidget* owner, const QString& text) {
  ui().ShowMessage(owner, text, AppTitle(), Buttons::Ok, Icon::None);
}

Answer AskYesNo(QWidget* owner, const QString& text, Answer byDefault) {
  // Only No as the default picks the variant whose focus starts on No.
  const Buttons buttons = byDefault == Answer::No ? Buttons::YesNoDefaultNo : Buttons::YesNo;
  return ui().ShowMessage(owner, text, AppTitle(), buttons, Icon::None);
}

}  // namespace vm
