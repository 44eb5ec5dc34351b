#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pattern/pattern.h"

// The compact table kept in a file: a header naming the format, the puzzle,
// the number of ranks and the 16 level sizes, then the 20 MB of distances; a
// checksum (XXH3) covers the whole file. Every load checks everything, and a
// file that fails any check is never used. A file is written to a temporary
// file in the same folder, synced, then renamed over the old one, so that a
// reader never sees half a file and two writers leave one whole file.

namespace solver {

// The table file's folder, $XDG_CACHE_HOME/solver, else ~/.cache/solver, and
// its name there; "" when neither variable says where.
std::string DefaultTablePath();

// A table file mapped read-only, shared with every process that maps it.
class MappedTable {
 public:
  MappedTable() = default;
  ~MappedTable();
  MappedTable(const MappedTable&) = delete;
  MappedTable& operator=(const MappedTable&) = delete;
  MappedTable(MappedTable&&) = delete;
  MappedTable& operator=(MappedTable&&) = delete;

  // Maps and checks path. Returns false when it is missing (why empty) or
  // cannot be used (why says which check failed); then nothing is held.
  bool Load(const std::string& path, std::string& why);

  const std::uint8_t* distances() const { return distances_; }
  int level_size(int d) const { return level_size_[d]; }

 private:
  void* map_ = nullptr;
  std::size_t bytes_ = 0;
  const std::uint8_t* distances_ = nullptr;
  int level_size_[kLevels + 1] = {};
};

// Writes the table into path; false with the reason when it cannot be
// written, and then no file and no temporary one is left behind.
bool SaveTable(const std::string& path, const std::uint8_t* distances, const int* level_size, std::string& why);

}  // namespace solver
