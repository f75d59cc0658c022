/*
 * Clears the settings store and its run state, lists a window's tab order, and returns the text of
 * a thrown vm::Failure.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/Failure.h"
#include "shell/Settings.h"

namespace vm::test {

void ClearSettings() {
  QFile::remove(SettingsFilePath());
  ResetSettingsRunStateForTest();  // a fresh run: nothing kept, nothing told
}

}  // namespace vm::test

#include <QWidget>

namespace vm::test {

QStringList TabOrder(QWidget* first, int count) {
  QStringList names;
  // Unnamed widgets and widgets that Tab skips are walked past but not listed; the loop ends at
  // count names, at a null link, or when the chain wraps back to first.
  for (QWidget* widget = first; widget && names.size() < count;
       widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty())
      names << widget->objectName();
    if (widget->nextInFocusChain() == first) break;
  }
  return names;
}

}  // namespace vm::test

namespace vm::test {

// Any exception other than a Failure passes through unchanged.
QString FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.description();
  }
  return {};
}

}  // namespace vm::test
