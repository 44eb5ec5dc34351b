/*
 * Builds message texts from the arguments alone, keeping no state, so the limits they name follow
 * the shape in hand.
 */
#include "text/words.h"

#include "study/study.h"
#include "text/number.h"

namespace solver {

std::string Describe(const PatternFault& f) {
  const std::string at = "A[" + std::to_string(f.at) + "]";
  switch (f.fault) {
    case Fault::None:
      return "";
    case Fault::Outside:
      return "not a pattern: " + at + "=" + std::to_string(f.value) + " is outside 1 to " +
             std::to_string(f.shape.pieces);
    case Fault::Twice:
      return "not a pattern: " + std::to_string(f.value) + " is at both A[" + std::to_string(f.earlier) + "] and " + at;
    case Fault::NotFirst:
      return "not a pattern that moves can reach: A[0] must be 1, not " + std::to_string(f.value);
    case Fault::Unreachable:
      return "not a pattern that moves can reach: it cannot be reached with moves of " +
             std::to_string(f.shape.window) + " (" + std::to_string(f.shape.pieces) + " pieces)";
  }
  // Reached only when fault holds none of the values above, since every case returns.
  return "";
}

std::string DescribeMoves(const std::string& moves, Shape shape) {
  constexpr std::size_t kShown = 40;
  std::string shown = Quoted(moves.substr(0, kShown));
  // Inserted before the last character, the closing quote: 41 moves show as 40 and the dots, all
  // inside the quotes, while exactly 40 show whole.
  if (moves.size() > kShown) shown.insert(shown.size() - 1, "...");
  // Past nine moves letters are needed too: 12 pieces by 2 have ten moves, the tenth written 'a'.
  return (shape.moves() <= 9 ? "moves are digits " : "moves are ") + MoveCharsText(shape) + ", got " + shown;
}

std::string ExpectedNumbers(int pieces, std::uint64_t got) {
  return "expected " + std::to_string(pieces) + " numbers, got " + std::to_string(got);
}

}  // namespace solver
