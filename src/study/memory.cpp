#include "study/memory.h"

#include <unistd.h>

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "levels/distance_table.h"
#include "levels/search.h"
#include "pattern/steps.h"

namespace solver {

std::uint64_t BuildBytes(Shape shape) {
  if (SearchesPatterns(shape)) return SearchBytes(shape);
  if (CellBitsOf(shape) != 2) return BitmapBuildBytes(shape);
  return std::min(BitmapBuildBytes(shape), CellsBuildBytes(shape));
}

std::uint64_t BitmapBuildBytes(Shape shape) {
  return CellsBuildBytes(shape) + 3 * BitmapBytesOfRanks(static_cast<std::uint64_t>(RanksOf(shape)));
}

std::uint64_t CellsBuildBytes(Shape shape) {
  const auto ranks = static_cast<std::uint64_t>(RanksOf(shape));
  const int bits = CellBitsOf(shape);
  const std::uint64_t cells = CellBytesOfRanks(ranks, bits);
  // The block counts: 2^18 blocks at most, four bytes each, a level.
  constexpr std::uint64_t kCountedLevels = 64;
  const auto block = static_cast<std::uint64_t>(BlockRanksOf(shape, bits));
  const std::uint64_t counts = kCountedLevels * 4 * ((ranks + block - 1) / block);
  return cells + counts + ShapeSteps::DeltaBytes(shape);
}

std::uint64_t MachineBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::string MemoryText(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1e6;
  int unit = 0;
  while (value >= 999.5 && unit < 4) {
    value /= 1000;
    unit++;
  }
  std::ostringstream text;
  text << std::fixed << std::setprecision(value >= 99.95 ? 0 : value >= 9.995 ? 1 : 2) << value << ' ' << kUnits[unit];
  return text.str();
}

Outcome FitsMemory(Shape shape, std::uint64_t machine) {
  const std::uint64_t need = BuildBytes(shape);
  const std::uint64_t most = BuildLimit(machine);
  if (machine == 0 || need <= most) return Done{};
  std::string why =
      ShapeText(shape) + " need " + MemoryText(need) + " of memory to build; this machine has " + MemoryText(machine);
  if (need <= machine) why += ", and a build may take " + MemoryText(most) + " of it";
  return Failure{why};
}

}  // namespace solver
