#pragma once
// Time of day and random numbers, injectable so the occasional home-page visit
// and the pause after saving are testable without waiting or luck.
#include <functional>

namespace vm {

// Seconds since midnight, with fractions.
double SecondsSinceMidnight();
// An empty function: the real clock. Each setter returns what it replaces.
std::function<double()> SetClockForTest(std::function<double()> clock);

// Seeds the generator; Rnd() then returns 0 <= r < 1.
void Randomize(double seed);
double Rnd();
// An empty function: the real generator.
std::function<double()> SetRandomForTest(std::function<double()> random);

}  // namespace vm
