#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pattern/shape.h"

namespace solver {

// The table `levels` writes: each level's patterns, the running total and a
// bar, then the total; level_size[d] for d = 0 to the deepest.
std::string LevelsTable(Shape shape, const std::vector<std::int64_t>& level_size);

}  // namespace solver
