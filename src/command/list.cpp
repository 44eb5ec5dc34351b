#include <algorithm>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>

#include "command/run.h"
#include "command/solve.h"
#include "text/lines.h"
#include "text/tokens.h"

namespace solver {

namespace {

// The pattern of the next rank: the next permutation of positions 1 to 11 in
// lexicographic order. Returns the first position that changed, or -1 after
// the last pattern.
int NextPattern(int* P) {
  int i = kPositions - 2;
  while (i >= 1 && P[i] > P[i + 1]) i--;
  if (i < 1) return -1;
  int j = kPositions - 1;
  while (P[j] < P[i]) j--;
  std::swap(P[i], P[j]);
  std::reverse(P + i + 1, P + kPositions);
  return i;
}

// The text of the pattern being listed, kept up to date from the first
// position that changed, which is mostly one of the last few.
struct ListedPattern {
  int P[kPositions] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  char text[kLineChars] = {};
  int start[kPositions + 1] = {};  // where the number of each position begins

  ListedPattern() {
    start[0] = 0;
    Rewrite(0);
  }

  // Writes the numbers of positions `from` to 11; the ones before keep their
  // text and places.
  void Rewrite(int from) {
    char* p = text + start[from];
    for (int i = from; i < kPositions; i++) {
      if (i > from) *p++ = ' ';
      start[i] = static_cast<int>(p - text);
      if (P[i] >= 10) *p++ = static_cast<char>('0' + P[i] / 10);
      *p++ = static_cast<char>('0' + P[i] % 10);
    }
    start[kPositions] = static_cast<int>(p - text);
  }

  bool Next() {
    const int changed = NextPattern(P);
    if (changed < 0) return false;
    Rewrite(changed);
    return true;
  }
};

}  // namespace

int RunList(const Arguments& args, Console& console) {
  int level = -1;
  if (args.Has("--level")) {
    NumberItem item;
    if (ArgumentNumber(args.Value("--level").c_str(), level, item) != Item::Number || level < 0 || level > kLevels)
      return BadValue(console.err, args, "--level");
  }
  Study study;
  if (!StartComplete(study, console)) return 1;
  std::ostream& out = console.out;
  static LineBlock block;  // 64 KB, off the stack; the whole list is 1.7 GB
  ListedPattern listed;
  for (int r = 0; r < kRanks; r++) {
    if (level < 0 || study.DistanceOf(r) == level) {
      char moves[kLevels];
      const int distance = study.Moves(r, moves);
      char* line = block.Room(out);
      const int chars = listed.start[kPositions];
      std::memcpy(line, listed.text, static_cast<std::size_t>(chars));
      block.used += chars + MovesText(distance, moves, line + chars);
    }
    if (r + 1 < kRanks) listed.Next();
  }
  block.Flush(out);
  out.flush();
  return 0;
}

int RunLevels(const Arguments& args, Console& console) {
  if (const int status = TableOptionsClash(args, console)) return status;
  int level_size[kLevels + 1];
  {
    Study study;
    if (!StartAnswers(study, args, console)) return 1;
    for (int d = 0; d <= kLevels; d++) level_size[d] = study.level_size(d);
  }
  std::ostream& out = console.out;
  constexpr int kBarWidth = 50;
  const int largest = *std::max_element(level_size, level_size + kLevels + 1);
  out << "moves  patterns     total\n";
  int total = 0;
  for (int d = 0; d <= kLevels; d++) {
    total += level_size[d];
    // Rounded up, so that every level shows.
    const auto bar =
        static_cast<std::size_t>((static_cast<long long>(level_size[d]) * kBarWidth + largest - 1) / largest);
    out << std::setw(5) << d << std::setw(10) << level_size[d] << std::setw(10) << total << "  "
        << std::string(bar, '#') << '\n';
  }
  out << "total" << std::setw(10) << total << std::endl;
  return 0;
}

}  // namespace solver
