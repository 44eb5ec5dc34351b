#include "pattern/shape.h"

namespace solver {

std::string ShapeFault(Shape shape) {
  if (shape.pieces < kFewestPieces || shape.pieces > kMostPieces)
    return "a shape has " + std::to_string(kFewestPieces) + " to " + std::to_string(kMostPieces) + " pieces, not " +
           std::to_string(shape.pieces);
  if (shape.window < 2 || shape.window > shape.pieces - 1)
    return "a window of " + std::to_string(shape.pieces) + " pieces is 2 to " + std::to_string(shape.pieces - 1) +
           ", not " + std::to_string(shape.window);
  return "";
}

int MoveOfChar(Shape shape, char c) {
  int m = 0;
  if (c >= '1' && c <= '9')
    m = c - '0';
  else if (c >= 'a' && c <= 'z')
    m = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    m = c - 'A' + 10;
  return m >= 1 && m <= shape.moves() ? m : 0;
}

std::string MoveCharsText(Shape shape) {
  const int moves = shape.moves();
  if (moves <= 9) return "1 to " + std::to_string(moves);
  if (moves == 10) return "1 to 9 and a";
  if (moves == 11) return "1 to 9, a and b";
  return std::string("1 to 9, a to ") + MoveChar(moves);
}

std::string ShapeText(Shape shape) {
  return std::to_string(shape.pieces) + " pieces, moves of " + std::to_string(shape.window);
}

}  // namespace solver
