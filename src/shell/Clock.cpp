/*
 * Supplies the time of day and uniform random numbers. Each has a function-local static override
 * that tests swap in; when the override is empty, the code falls back to the Qt clock or to a
 * 64-bit Mersenne Twister seeded once from random_device.
 */
#include "shell/Clock.h"

#include <QTime>
#include <random>
#include <utility>

namespace vm {
namespace {
std::function<double()>& ClockOverride() {
  static std::function<double()> clock;
  return clock;
}
std::function<double()>& RandomOverride() {
  static std::function<double()> random;
  return random;
}
std::mt19937_64& Generator() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}
}  // namespace

double SecondsSinceMidnight() {
  if (ClockOverride()) return ClockOverride()();
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

std::function<double()> SetClockForTest(std::function<double()> clock) {
  return std::exchange(ClockOverride(), std::move(clock));
}

void Randomize(double seed) {
  // The seed keeps thousandths only: 12.3456 becomes 12345, so seeds that differ below 0.001 give
  // the same sequence.
  Generator().seed(static_cast<std::uint64_t>(seed * 1000.0));
}

double Rnd() {
  if (RandomOverride()) return RandomOverride()();
  return std::uniform_real_distribution<double>(0.0, 1.0)(Generator());
}

std::function<double()> SetRandomForTest(std::function<double()> random) {
  return std::exchange(RandomOverride(), std::move(random));
}

}  // namespace vm
