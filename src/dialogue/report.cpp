#include "dialogue/report.h"

#include <cassert>
#include <ostream>

#include "levels/level.h"
#include "levels/solution.h"
#include "pattern/check.h"
#include "pattern/pattern.h"

namespace {

// The rank of an entered pattern: EnterPattern lets only patterns with 1 at
// position 0 through, and their ranks index the tables.
int RankOf(const int* End) {
  assert(Reachable(End));
  return Num(End);
}

}  // namespace

void Way(std::uint64_t G, std::ostream& out) {
  char digits[kLevels] = {};
  out.write(digits, MoveDigits(G, digits));
}

void Lookup(const Tables& tables, const int* End, std::ostream& out) {
  std::uint64_t G = tables.PatternA[RankOf(End)];
  out << std::endl;
  Way(G, out);
  out << std::endl << std::endl;
}

bool ReportIfNew(const Tables& tables, const int* End, int level, std::ostream& out) {
  std::uint64_t G = PatternB(tables, RankOf(End));
  if (G == 0) return false;
  out << std::endl;
  Way(G, out);
  out << " need " << level << " step to solve." << std::endl << std::endl;
  return true;
}
