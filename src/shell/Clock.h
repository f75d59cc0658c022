#pragma once
// Time of day and random numbers, injectable so the occasional home-page visit
// and the pause after saving are testable without waiting or luck.
#include <functional>

namespace vm {

// Seconds since midnight, with fractions.
double SecondsSinceMidnight();
void SetClockForTest(std::function<double()> clock);  // empty function: real clock

// Seeds the generator; Rnd() then returns 0 <= r < 1.
void Randomize(double seed);
double Rnd();
void SetRandomForTest(std::function<double()> random);  // empty function: real generator

}  // namespace vm
