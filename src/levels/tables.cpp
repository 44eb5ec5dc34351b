#include "levels/tables.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "threads/stack.h"

namespace solver {

std::uint64_t* Zeroed(std::size_t words) {
  auto* block = static_cast<std::uint64_t*>(std::calloc(words, sizeof(std::uint64_t)));
#if defined(MADV_HUGEPAGE)
  // Huge pages for the 2 MB-aligned inside of the block: a level touches pages
  // all over the tables, and a fault per 4 KB page costs more than the level.
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  void* inside = block;
  std::size_t bytes = words * sizeof(std::uint64_t);
  if (block && std::align(kHuge, kHuge, inside, bytes)) madvise(inside, bytes / kHuge * kHuge, MADV_HUGEPAGE);
#endif
  return block;
}

namespace {

// Under a limit on the address space the tables can be had with too little
// left beside them: then the first deeper call, or the first page the loader
// or the heap maps, kills the process. So the stack is grown (threads/stack.h)
// before the tables are taken, and afterwards kHeadroomBytes must still be
// free for the heap, the output blocks and a helper thread's stack, else the
// tables are given back.
constexpr std::size_t kHeadroomBytes = std::size_t{4} << 20;

bool StackGrown() { return GrowStack(kHeadroomBytes); }

}  // namespace

bool HeadroomLeft() { return RoomFor(kHeadroomBytes); }

bool ObtainBitmaps(Tables& tables, Shape shape) {
  if (!StackGrown()) return false;
  const auto words = static_cast<std::size_t>(WordsOf(shape));
  tables.reached = Zeroed(words);
  tables.frontier = Zeroed(words);
  tables.next = Zeroed(words);
  tables.shape = shape;
  tables.ranks = RanksOf(shape);
  tables.words = WordsOf(shape);
  if (tables.reached && tables.frontier && tables.next && HeadroomLeft()) return true;
  ReleaseTables(tables);
  return false;
}

void ReleaseTables(Tables& tables) {
  for (std::uint64_t* block : {tables.reached, tables.frontier, tables.next}) std::free(block);
  tables = Tables{};
}

void Seed(Tables& tables, const int* Start) {
  const std::int64_t r = Rank(tables.shape, Start);
  // The bits past the last rank are never to be reached.
  if (tables.ranks % 64 != 0) tables.reached[tables.words - 1] = ~std::uint64_t{0} << (tables.ranks % 64);
  Add(tables.reached, r);
  Add(tables.frontier, r);
  tables.reached_count = 1;
  tables.frontier_count = 1;
  tables.levels_built = 0;
}

}  // namespace solver
