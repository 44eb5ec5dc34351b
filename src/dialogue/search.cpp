#include "dialogue/search.h"

#include <array>
#include <cassert>
#include <ostream>
#include <string>

#include "dialogue/input.h"
#include "levels/move_code.h"

namespace {

// Writes why P is not a proper pattern with 1 at position 0, or returns false
// if it is one.
bool WriteFault(const int* P, std::ostream& err) {
  std::array<int, kPositions> seen_at{};  // where each value was seen, by value - 1
  seen_at.fill(-1);
  for (int i = 0; i < kPositions; i++) {
    if (P[i] < 1 || P[i] > kPositions) {
      err << "solver: not a pattern: A[" << i << "]=" << P[i] << " is outside 1 to 12" << std::endl;
      return true;
    }
    if (seen_at[P[i] - 1] >= 0) {
      err << "solver: not a pattern: " << P[i] << " is at both A[" << seen_at[P[i] - 1] << "] and A[" << i << "]"
          << std::endl;
      return true;
    }
    seen_at[P[i] - 1] = i;
  }
  if (P[0] != 1) {
    err << "solver: not a pattern that moves can reach: A[0] must be 1, not " << P[0] << std::endl;
    return true;
  }
  return false;
}

// The rank of an entered pattern; EnterPattern lets only patterns with 1 at
// position 0 through, and their ranks index the tables.
int RankOf(const int* End) {
  int r = Num(End);
  assert(r >= 0 && r < kRanks);
  return r;
}

}  // namespace

Entry EnterPattern(std::istream& in, std::ostream& out, std::ostream& err, int* End) {
  int entered[kPositions];
  for (int i = 0; i < kPositions; i++) {
    out << "A[" << i << "]=" << std::flush;
    std::string shown;
    Read r = ReadNumber(in, entered[i], shown);
    if (r == Read::End) return Entry::End;
    if (r == Read::NotNumber) {
      Reject(shown, in, err);
      return Entry::Rejected;
    }
  }
  if (WriteFault(entered, err)) return Entry::Rejected;
  for (int i = 0; i < kPositions; i++) End[i] = entered[i];
  return Entry::Pattern;
}

void Way(std::uint64_t G, std::ostream& out) {
  while (G > 1) {
    out << LastMove(G);
    G = ParentCode(G);
  }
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
