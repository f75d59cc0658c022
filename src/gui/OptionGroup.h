#pragma once
// Keyboard behaviour of a group of option buttons.
#include <QList>

class QRadioButton;

namespace vm {

// Makes the selected option the group's only stop in the Tab order (the first
// one while none is selected), so that Tab lands on the choice in force and a
// Space there cannot change it unseen. The arrow keys still move between the
// options and select them.
void KeepTabStopOnSelectedOption(const QList<QRadioButton*>& group);

}  // namespace vm
