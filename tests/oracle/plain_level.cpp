#include "plain_level.h"

#include "move_code.h"
#include "progress.h"

// cppcheck-suppress constParameter ; the tables are written through it
void PlainLevel(int n, Tables& tables, std::ostream& out) {
  std::uint64_t* A = tables.PatternA;
  std::uint64_t* B = tables.PatternB;
  std::uint64_t* C = tables.PatternC;
  int scratch[kPositions];
  for (int r = 0; r < kRanks; r++) {
    if (r % kRanksPerDot == 0) WriteDot(out);
    if (B[r] == 0) continue;
    for (int m = 1; m <= kMoves; m++) {
      Pat(r, scratch);
      move(scratch, m);
      int t = Num(scratch);
      if (A[t] == 0) C[t] = ChildCode(B[r], m);
    }
  }
  int count = 0;
  for (int r = 0; r < kRanks; r++) {
    if (A[r] == 0) A[r] = C[r];
    if (C[r] != 0) count++;
    B[r] = C[r];
    C[r] = 0;
  }
  WriteLevelDone(out, n, count);
}
