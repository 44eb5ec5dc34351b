#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "pattern/pattern.h"

namespace solver {

// The output line of solve, list and random: the pattern's numbers split by
// single spaces, a tab, its distance, a tab, its moves (and for
// solve --count a tab and their number), a line end. apply writes the
// pattern alone, and for --steps a move, a tab and a pattern.

// Long enough for any such line: up to 32 numbers (23 of two digits) and
// their spaces, two tabs, a distance of up to three digits, up to
// kMostLevels moves and the line end: 219 characters; with a count, which
// only a table gives (20 pieces at most), a tab and up to 192 bits (58
// digits) more: 242.
constexpr int kLineChars = 256;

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

// Writes the pattern's numbers, the first `pieces` of them, into text;
// returns the characters written.
int PatternText(const int* P, char* text, int pieces = kPositions);

// Writes "\t<distance>\t<moves>\n" after a pattern's text; returns the
// characters written.
int MovesText(int distance, const char* moves, char* text);

// Writes n in decimal; returns the characters written.
int NumberText(std::uint64_t n, char* text);

// The pattern's text as a string, for messages and the JSON of the server.
std::string PatternString(const Pattern& P, int pieces = kPositions);

}  // namespace solver
