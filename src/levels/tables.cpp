#include "levels/tables.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

std::uint64_t* Zeroed(std::size_t words) {
  auto* block = static_cast<std::uint64_t*>(std::calloc(words, sizeof(std::uint64_t)));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Huge pages for the 2 MB-aligned inside of the block: a level touches pages
  // all over the tables, and a fault per 4 KB page costs more than the level.
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  void* inside = block;
  std::size_t bytes = words * sizeof(std::uint64_t);
  if (block && std::align(kHuge, kHuge, inside, bytes)) madvise(inside, bytes / kHuge * kHuge, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

bool ObtainTables(Tables& tables) {
  // calloc hands back fresh, lazily zeroed pages for blocks this large, so no
  // page is touched before a level reaches it.
  tables.PatternA = Zeroed(kRanks);
  tables.reached = Zeroed(kWords);
  tables.frontier = Zeroed(kWords);
  tables.next = Zeroed(kWords);
  if (tables.PatternA && tables.reached && tables.frontier && tables.next) return true;
  ReleaseTables(tables);
  return false;
}

void ReleaseTables(Tables& tables) {
  for (std::uint64_t* block : {tables.PatternA, tables.reached, tables.frontier, tables.next}) std::free(block);
  tables = Tables{};
}

void Seed(Tables& tables, const int* Start) {
  int r = Num(Start);
  tables.PatternA[r] = 1;
  Add(tables.reached, r);
  Add(tables.frontier, r);
  tables.reached_count = 1;
  tables.frontier_count = 1;
}
