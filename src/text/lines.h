#pragma once

#include <cstdint>
#include <ostream>

#include "pattern/pattern.h"

namespace solver {

// The output line of solve and list: the pattern as twelve numbers split by
// single spaces, a tab, its distance, a tab, its moves, a line end.

// Long enough for any such line: twelve numbers of up to two digits and
// their spaces, two tabs, a distance, fifteen moves and the line end.
constexpr int kLineChars = 64;

// Output lines gathered into one write of the stream for many lines, which
// costs far less than a write for every line.
struct LineBlock {
  static constexpr int kChars = 1 << 16;
  int used = 0;
  char text[kChars + kLineChars] = {};

  // Where the next line goes: room for kLineChars at least.
  char* Room(std::ostream& out) {
    if (used >= kChars) Flush(out);
    return text + used;
  }
  void Flush(std::ostream& out) {
    out.write(text, used);
    used = 0;
  }
};

// Writes the pattern's numbers into text; returns the characters written.
int PatternText(const int* P, char* text);

// Writes "\t<distance>\t<moves>\n" after a pattern's text; returns the
// characters written.
int MovesText(int distance, const char* moves, char* text);

}  // namespace solver
