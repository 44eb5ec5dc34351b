#include <algorithm>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "command/apply.h"
#include "command/run.h"
#include "console/console.h"
#include "pattern/apply.h"
#include "pattern/check.h"
#include "text/lines.h"
#include "text/tokens.h"
#include "text/words.h"

// `solver apply`: where a move string leads. It needs no tables, so it
// builds none.

namespace solver {

namespace {

// A line's moves are kept whole, for --steps; a longer string is refused
// rather than held, whatever the line's length.
constexpr std::size_t kMostMoveChars = std::size_t{1} << 20;

// Writes the pattern the moves lead P to and, with steps, a line for every
// move: the move, a tab and the pattern it leads to; or, writing nothing,
// why the moves are no move string of the shape.
Outcome Apply(Shape shape, Pattern P, const std::string& moves, bool steps, std::vector<Pattern>& way, LineBlock& block,
              std::ostream& out) {
  const int count = static_cast<int>(moves.size());
  if (steps) way.resize(moves.size());
  if (ApplyMoves(shape, P, moves.data(), count, steps ? way.data() : nullptr) < count)
    return Failure{DescribeMoves(moves, shape)};
  char* line = block.Room(out);
  int chars = PatternText(P.data(), line, shape.pieces);
  line[chars++] = '\n';
  block.used += chars;
  if (!steps) return Done{};
  for (int i = 0; i < count; i++) {
    line = block.Room(out);
    line[0] = moves[static_cast<std::size_t>(i)];
    line[1] = '\t';
    chars = 2 + PatternText(way[static_cast<std::size_t>(i)].data(), line + 2, shape.pieces);
    line[chars++] = '\n';
    block.used += chars;
  }
  return Done{};
}

// The next field of a line from c on, up to a tab or the line end, its
// trailing blanks dropped; at most `most` characters are kept. Returns
// whether it was longer.
bool ReadField(std::streambuf& in, int& c, std::string& field, std::size_t most) {
  field.clear();
  bool longer = false;
  for (; !EndsLine(c) && c != '\t'; c = in.sbumpc()) {
    if (field.size() < most)
      field += static_cast<char>(c);
    else
      longer = true;
  }
  while (!field.empty() && IsBlank(field.back())) field.pop_back();
  return longer;
}

// A line as solve writes it: the pattern, then optionally its distance, then
// the moves, then optionally their count, split by tabs: its moves, or why
// the line is not one. c is left at the line's end.
Result<std::string> ReadLine(std::streambuf& in, int& c, const PatternLine& line, Shape shape) {
  if (line.kind == PatternLine::Bad) {
    while (!EndsLine(c)) c = in.sbumpc();
    return Failure{line.fault};
  }
  std::string fields[3];
  int given = 0;
  bool longer = false;
  while (c == '\t' && given < 3) {
    c = in.sbumpc();
    longer |= ReadField(in, c, fields[given++], kMostMoveChars);
  }
  if (c == '\t') {
    // The rest of the line belongs to it, not to another line.
    while (!EndsLine(c)) c = in.sbumpc();
    return Failure{"expected at most four fields split by tabs"};
  }
  std::string moves;
  if (given == 1) moves = fields[0];
  if (given >= 2) moves = fields[1];
  if (longer) return Failure{"more than " + std::to_string(kMostMoveChars) + " moves"};
  // A character that is no move of the shape is what is wrong with the
  // line, whatever the distance says.
  if (std::any_of(moves.begin(), moves.end(), [&](char move_char) { return MoveOfChar(shape, move_char) == 0; }))
    return Failure{DescribeMoves(moves, shape)};
  if (given >= 2) {
    std::uint64_t distance = 0;
    if (!ArgumentUnsigned(fields[0].c_str(), distance))
      return Failure{"the distance is no number: " + Quoted(fields[0])};
    if (distance != moves.size())
      return Failure{"the distance " + fields[0] + " is not the number of moves, " + std::to_string(moves.size())};
  }
  return moves;
}

}  // namespace

int ApplyLines(Shape shape, bool steps, Console& console) {
  LineBlock block;
  std::vector<Pattern> way;
  std::streambuf& in = *console.in.rdbuf();
  PatternLine line;
  int c = 0;
  int status = 0;
  for (long long number = 1; console.out && ReadPatternLine(in, c, line, true, shape); number++) {
    if (line.kind == PatternLine::Skipped && c != '\t') continue;
    if (line.kind == PatternLine::Skipped) {
      line.kind = PatternLine::Bad;
      line.fault = ExpectedNumbers(shape.pieces, 0);
    }
    const Result<std::string> moves = ReadLine(in, c, line, shape);
    const Outcome applied =
        moves ? Apply(shape, line.numbers.P, *moves, steps, way, block, console.out) : moves.failure();
    if (!applied) {
      block.Flush(console.out);
      Complain(console.err, "line " + std::to_string(number) + ": " + applied.why());
      status = 1;
    }
    // At a terminal, or where no more input is waiting, what is read is
    // answered now: a program that writes a line and waits for its answer
    // gets it.
    if (console.interactive || !InputWaits(in)) {
      block.Flush(console.out);
      console.out.flush();
    }
  }
  block.Flush(console.out);
  return status;
}

int RunApply(const Arguments& args, Console& console) {
  const Result<Shape> read_shape = ReadShape(args);
  if (!read_shape) return Usage(console.err, args, read_shape.why());
  const Shape shape = *read_shape;
  const bool steps = args.Has("--steps");
  if (args.operands.empty()) {
    const int status = ApplyLines(shape, steps, console);
    console.out.flush();
    return status;
  }
  const std::string moves = args.operands[0];
  const OperandNumbers read = ReadOperandNumbers(args.operands.data() + 1, args.operands.size() - 1);
  const std::size_t numbers = read.count;
  if (numbers != 0 && numbers != static_cast<std::size_t>(shape.pieces))
    return Usage(console.err, args,
                 "expected the moves and " + std::to_string(shape.pieces) + " numbers, got " + std::to_string(numbers) +
                     (numbers == 1 ? " number" : " numbers"));
  if (!read.not_number.empty()) return Usage(console.err, args, read.not_number);
  const Result<Pattern> P = numbers == 0 ? Result<Pattern>(Solved(shape)) : PatternOfOperands(read, shape);
  if (!P) {
    Complain(console.err, P.why());
    return 1;
  }
  if (moves.size() > kMostMoveChars) {
    Complain(console.err, "more than " + std::to_string(kMostMoveChars) + " moves");
    return 1;
  }
  LineBlock block;
  std::vector<Pattern> way;
  const Outcome applied = Apply(shape, *P, moves, steps, way, block, console.out);
  block.Flush(console.out);
  console.out.flush();
  if (applied) return 0;
  Complain(console.err, applied.why());
  return 1;
}

}  // namespace solver
