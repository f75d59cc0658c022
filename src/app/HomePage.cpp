/*
 * Draws a number from 1 to 100 and opens the home page when it is 7.
 */
#include "app/HomePage.h"

#include <QUrl>

#include "shell/Clock.h"
#include "shell/Constants.h"
#include "shell/Ui.h"

namespace vm {

int VisitHomePageSometimes() {
  Randomize(SecondsSinceMidnight());
  const int n = static_cast<int>(Rnd() * 100) + 1;
  if (n == 7) ui().OpenWithDesktop(QUrl(kHomePage));
  return n;
}

}  // namespace vm
