#pragma once
// Shared set-up for the test programs: a private settings folder, the offscreen
// platform, temporary folders and the corpus location.
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "files/TestFiles.h"
#include "support/QtPrinters.h"

namespace vm::test {

// Removes every stored setting (the store lives in the test's own folder).
void ClearSettings();
// The description of the vm::Failure that call throws; empty when it throws
// none.
QString FailureOf(const std::function<void()>& call);

}  // namespace vm::test

class QWidget;
namespace vm::test {
// The objectNames of the next `count` widgets that Tab reaches from `first`
// (itself included).
QStringList TabOrder(QWidget* first, int count);
}  // namespace vm::test
