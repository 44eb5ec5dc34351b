#include "classic/tables.h"

#include <cstdlib>

namespace solver {

bool ObtainTables(CodeTables& tables) {
  if (!ObtainBitmaps(tables, kClassic)) return false;
  // calloc hands back fresh, lazily zeroed pages for blocks this large, so no
  // page is touched before a level reaches it.
  tables.PatternA = Zeroed(kRanks);
  if (tables.PatternA && HeadroomLeft()) return true;
  ReleaseTables(tables);
  return false;
}

void ReleaseTables(CodeTables& tables) {
  std::free(tables.PatternA);
  ReleaseTables(static_cast<Tables&>(tables));
  tables.PatternA = nullptr;
}

void Seed(CodeTables& tables, const int* Start) {
  Seed(static_cast<Tables&>(tables), Start);
  tables.PatternA[Num(Start)] = 1;
}

}  // namespace solver
