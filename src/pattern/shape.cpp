/*
 * Reads a move's character against a shape and words the limits of shapes for messages, from the
 * constants and rules of shape.h and with no state kept.
 */
#include "pattern/shape.h"

namespace solver {

int MoveOfChar(Shape shape, char c) {
  int m = 0;
  if (c >= '1' && c <= '9')
    m = c - '0';
  else if (c >= 'a' && c <= 'z')
    m = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    m = c - 'A' + 10;
  // '0' and characters that are no digit or letter leave m at 0; in the classic shape '7' gives 7,
  // past its 6 moves, and so 0 too.
  return m >= 1 && m <= shape.moves() ? m : 0;
}

std::string MoveCharsText(Shape shape) {
  const int moves = shape.moves();
  if (moves <= 9) return "1 to " + std::to_string(moves);
  if (moves == 10) return "1 to 9 and a";
  if (moves == 11) return "1 to 9, a and b";
  // From 12 moves on: 15 pieces by threes give "1 to 9, a to c".
  return std::string("1 to 9, a to ") + MoveChar(moves);
}

std::string PiecesText() {
  return "a number from " + std::to_string(kFewestPieces) + " to " + std::to_string(kMostPieces);
}

std::string WindowsText(int pieces) { return "a number from 2 to " + std::to_string(pieces - 1); }

// True only of 4 to 6 pieces, whose widest window is under 6.
std::string WindowNeededText(int pieces) {
  return WindowsText(pieces) + " (" + std::to_string(kClassic.window) + " is too wide)";
}

std::string ShapeText(Shape shape) {
  return std::to_string(shape.pieces) + " pieces, moves of " + std::to_string(shape.window);
}

}  // namespace solver
