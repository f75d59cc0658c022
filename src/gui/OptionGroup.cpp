/*
 * Keeps a group of option buttons down to one Tab stop, which follows whichever option is selected
 * and moves again each time the selection changes.
 */
#include "gui/OptionGroup.h"

#include <QRadioButton>
#include <algorithm>

namespace vm {
namespace {

void MoveTabStop(const QList<QRadioButton*>& group) {
  const auto selected =
      std::find_if(group.begin(), group.end(), [](QRadioButton* o) { return o->isChecked(); });
  // With no option selected, the first one takes the stop.
  QRadioButton* stop = selected != group.end() ? *selected : group.front();
  for (QRadioButton* option : group) {
    const Qt::FocusPolicy policy = option->focusPolicy();
    // Only the Tab bit changes, so click focus and the other policy bits stay.
    option->setFocusPolicy(option == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                          : Qt::FocusPolicy(policy & ~Qt::TabFocus));
  }
}

}  // namespace

void KeepTabStopOnSelectedOption(const QList<QRadioButton*>& group) {
  if (group.isEmpty()) return;
  for (QRadioButton* option : group)
    QObject::connect(option, &QRadioButton::toggled, option, [group] { MoveTabStop(group); });
  MoveTabStop(group);
}

}  // namespace vm
