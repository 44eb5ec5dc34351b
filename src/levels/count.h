#pragma once

#include <cstdint>

#include "pattern/strings.h"

namespace solver {

// What a count of shortest strings may take: at most `bytes` of memory for
// the two layers of patterns it holds at a time; level_size[d], where given,
// the patterns at distance d, which bound a layer there.
struct CountBudget {
  std::uint64_t bytes = UINT64_MAX;
  const std::int64_t* level_size = nullptr;
};

}  // namespace solver
