/*
 * Drains Qt's event queue when an application object exists, then runs the one hook kept in a
 * function-local static. Yield returns at once; WaitForEvents may block up to its limit. Without
 * an application object only the hook runs.
 */
#include "shell/Yield.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <utility>

namespace vm {
namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void Yield() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (Hook()) {
    // Keep a copy: the hook may replace itself.
    auto hook = Hook();
    hook();
  }
}

void WaitForEvents(int maxMilliseconds) {
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                    maxMilliseconds);
  if (Hook()) {
    // A copy again, for the same reason as in Yield.
    auto hook = Hook();
    hook();
  }
}

std::function<void()> SetYieldHook(std::function<void()> hook) {
  // std::exchange hands back the old hook, empty if none was set.
  return std::exchange(Hook(), std::move(hook));
}

}  // namespace vm
