#pragma once
// Bounds how long a blocking call into the office may take: when the call is
// not done in time, the watchdog's own thread runs the expiry action (which
// ends the office, so the blocked call returns with an error).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vm::engines::office {

class Watchdog {
 public:
  Watchdog() = default;
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Runs onExpiry once, on the watchdog's thread, unless Disarm comes first.
  void Arm(std::chrono::milliseconds timeout, std::function<void()> onExpiry);
  void Disarm();

 private:
  void Watch();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool armed_ = false;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::function<void()> onExpiry_;
};

// Arms the watchdog for one scope.
class WatchdogScope {
 public:
  WatchdogScope(Watchdog& watchdog, std::chrono::milliseconds timeout,
                std::function<void()> onExpiry)
      : watchdog_(watchdog) {
    watchdog_.Arm(timeout, std::move(onExpiry));
  }
  ~WatchdogScope() { watchdog_.Disarm(); }
  WatchdogScope(const WatchdogScope&) = delete;
  WatchdogScope& operator=(const WatchdogScope&) = delete;

 private:
  Watchdog& watchdog_;
};

}  // namespace vm::engines::office
