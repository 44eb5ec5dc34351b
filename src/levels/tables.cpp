#include "tables.h"

#include <cstdlib>

bool ObtainTables(Tables& tables) {
  // calloc hands back fresh, lazily zeroed pages for blocks this large, so no
  // page is touched before a level reaches it.
  tables.PatternA = static_cast<std::uint64_t*>(std::calloc(kRanks, sizeof(std::uint64_t)));
  tables.PatternB = static_cast<std::uint64_t*>(std::calloc(kRanks, sizeof(std::uint64_t)));
  tables.PatternC = static_cast<std::uint64_t*>(std::calloc(kRanks, sizeof(std::uint64_t)));
  if (tables.PatternA && tables.PatternB && tables.PatternC) return true;
  ReleaseTables(tables);
  return false;
}

void ReleaseTables(Tables& tables) {
  std::free(tables.PatternA);
  std::free(tables.PatternB);
  std::free(tables.PatternC);
  tables = Tables{nullptr, nullptr, nullptr};
}

void Seed(Tables& tables, const int* Start) {
  int r = Num(Start);
  tables.PatternA[r] = 1;
  tables.PatternB[r] = 1;
}
