#include "search.h"

#include <ostream>
#include <string>

#include "input.h"
#include "move_code.h"

namespace {

// Writes why P is not a proper pattern with 1 at position 0, or returns false
// if it is one.
bool WriteFault(const int* P, std::ostream& err) {
  int seen_at[kPositions + 1];
  for (int& at : seen_at) at = -1;
  for (int i = 0; i < kPositions; i++) {
    if (P[i] < 1 || P[i] > kPositions) {
      err << "solver: not a pattern: A[" << i << "]=" << P[i] << " is outside 1 to 12" << std::endl;
      return true;
    }
    if (seen_at[P[i]] >= 0) {
      err << "solver: not a pattern: " << P[i] << " is at both A[" << seen_at[P[i]] << "] and A[" << i << "]"
          << std::endl;
      return true;
    }
    seen_at[P[i]] = i;
  }
  if (P[0] != 1) {
    err << "solver: not a pattern that moves can reach: A[0] must be 1, not " << P[0] << std::endl;
    return true;
  }
  return false;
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
      err << "solver: expected a number, got " << Quoted(shown) << std::endl;
      SkipLine(in);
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
  std::uint64_t G = tables.PatternA[Num(End)];
  out << std::endl;
  Way(G, out);
  out << std::endl << std::endl;
}

bool ReportIfNew(const Tables& tables, const int* End, int level, std::ostream& out) {
  std::uint64_t G = tables.PatternB[Num(End)];
  if (G == 0) return false;
  out << std::endl;
  Way(G, out);
  out << " need " << level << " step to solve." << std::endl << std::endl;
  return true;
}
