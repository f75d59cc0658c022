/*
 * Times out one call at a time on a thread that the first Arm starts. Arm and Disarm change the
 * deadline and action under the mutex and wake Watch, which runs the action only if the watchdog
 * is still armed once the deadline has passed. The destructor stops that thread and joins it.
 */
#include "engines/office/Watchdog.h"

namespace vm::engines::office {

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Watchdog::Arm(std::chrono::milliseconds timeout, std::function<void()> onExpiry) {
  {
    std::lock_guard lock(mutex_);
    armed_ = true;
    deadline_ = std::chrono::steady_clock::now() + timeout;
    onExpiry_ = std::move(onExpiry);
    if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
  }
  changed_.notify_all();
}

void Watchdog::Disarm() {
  {
    std::lock_guard lock(mutex_);
    armed_ = false;
    onExpiry_ = nullptr;
  }
  changed_.notify_all();
}

void Watchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
        std::chrono::steady_clock::now() >= deadline_) {
      armed_ = false;
      auto action = std::move(onExpiry_);
      onExpiry_ = nullptr;
      // Unlocked while the action runs, so the action may call Arm or Disarm.
      lock.unlock();
      if (action) action();
      lock.lock();
    }
  }
}

}  // namespace vm::engines::office
