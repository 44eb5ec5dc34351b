#pragma once

#include <iosfwd>

constexpr int kRanksPerDot = 1000000;

// One progress dot, pushed to the terminal at once.
void WriteDot(std::ostream& out);

// Ends the line of dots and reports the level.
void WriteLevelDone(std::ostream& out, int n, int count);
