#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "pattern/check.h"
#include "study/random.h"
#include "study/study.h"
#include "text/words.h"

// The study core for the page without a server, compiled to WebAssembly and
// run in a web worker (worker.js): it builds the compact table as `solver
// solve --no-cache` does, telling its progress, and then answers as the
// server's API does, from the same operations. It holds one shape, the
// page's; one pattern is held at a time; an answer's text (the moves, or
// every shortest string a line) is read with core_text.

// progress.js: posts {progress: chunks} to the page.
extern "C" void page_progress(int chunks);

namespace {

// A browser tab holds the tables of at most twelve pieces (40 MB).
constexpr int kMostPagePieces = 12;

solver::Study* study = nullptr;
solver::Pattern pattern{};
std::string text;

bool Held(int i) { return study && i >= 0 && i < study->shape().pieces; }

}  // namespace

extern "C" {

// Builds the table of the shape, posting {progress: chunks done} to the
// page now and then (for the classic shape 15 levels of 40 chunks each); 0
// when done, 1 without the memory, 2 for no shape the page plays.
EMSCRIPTEN_KEEPALIVE int core_build(int pieces, int window) {
  const solver::Shape shape{pieces, window};
  if (!solver::IsShape(shape) || pieces > kMostPagePieces) return 2;
  static solver::Study built;
  int chunks = 0;
  solver::TableReport report;
  const auto on_step = [&chunks](const solver::BuildStep& /*step*/) {
    if (++chunks % 10 == 0) page_progress(chunks);
  };
  if (!built.StartCompactAt(shape, "", report, on_step)) return 1;
  study = &built;
  pattern = solver::Solved(shape);
  return 0;
}

// The pattern to answer, position i of it; core_check then says whether it is
// one that moves reach (0), or why not in core_text.
EMSCRIPTEN_KEEPALIVE void core_place(int i, int value) {
  if (Held(i)) pattern[static_cast<std::size_t>(i)] = value;
}

EMSCRIPTEN_KEEPALIVE int core_piece(int i) { return Held(i) ? pattern[static_cast<std::size_t>(i)] : 0; }

EMSCRIPTEN_KEEPALIVE int core_check() {
  const solver::PatternFault fault = study->FaultOf(pattern);
  text = solver::Describe(fault);
  return fault.fault == solver::Fault::None ? 0 : 1;
}

// The distance of the pattern; its moves in core_text.
EMSCRIPTEN_KEEPALIVE int core_solve() {
  const solver::Answer answer = study->Solve(pattern);
  text.assign(answer.moves, static_cast<std::size_t>(answer.distance));
  return answer.distance;
}

// How many shortest strings the pattern has; each a line in core_text.
EMSCRIPTEN_KEEPALIVE int core_shortest() {
  static solver::ShortestStrings found;
  study->Shortest(pattern, found);
  text.clear();
  for (int i = 0; i < found.count; i++)
    text.append(found.moves[i], static_cast<std::size_t>(found.length)).append("\n");
  return found.count;
}

// A pattern drawn as `solver random --level K --seed S` draws its first one
// (level -1 for all), S = high * 2^32 + low; it becomes the pattern held, its
// distance is returned and its moves are in core_text.
EMSCRIPTEN_KEEPALIVE int core_random(int level, unsigned high, unsigned low) {
  const std::uint64_t seed = (std::uint64_t{high} << 32) | low;
  solver::Draws draws(*study, level, seed, false, 1);
  solver::Answer answer{};
  draws.Next(pattern, answer);
  text.assign(answer.moves, static_cast<std::size_t>(answer.distance));
  return answer.distance;
}

// God's number of the shape, and the patterns at distance d from solved.
EMSCRIPTEN_KEEPALIVE int core_levels() { return study->levels(); }
EMSCRIPTEN_KEEPALIVE int core_level_size(int d) { return static_cast<int>(study->level_size(d)); }  // 12 pieces at most

EMSCRIPTEN_KEEPALIVE const char* core_text() { return text.c_str(); }

}  // extern "C"
