#pragma once
// Waiting for another process (an office, a child, the program under test):
// ask for the state the test needs again and again, handling events between,
// until it holds or the bound has passed. A busy machine only makes the wait
// longer, never the result different; the bound turns a hang into a failure.
#include <QTest>
#include <chrono>
#include <functional>

namespace vm::test {

// True as soon as `reached` returns true; false when `bound` passed first.
inline bool PollUntil(const std::function<bool()>& reached, std::chrono::milliseconds bound) {
  return QTest::qWaitFor(reached, static_cast<int>(bound.count()));
}

}  // namespace vm::test
