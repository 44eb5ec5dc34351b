#pragma once

#include <cstdint>

// What the level kernels ask of an index whose moves have no deltas between
// neighbouring ranks (the placements', the mirror classes'): every child is
// made from its pattern, each rank a run of its own, no window to share.

namespace solver {

struct NoDeltas {
  static bool HasDeltas(int /*m*/) { return false; }
  static int Run(int /*m*/) { return 1; }
  static int Values(int /*m*/) { return 1; }
  template <bool kWide>
  int Window(std::int64_t /*r*/, int /*m*/) const {
    return 0;
  }
  template <bool kWide>
  int InRun(std::int64_t /*r*/, int /*m*/) const {
    return 0;
  }
  template <bool kWide>
  std::int64_t Delta(int /*m*/, int /*window*/) const {
    return 0;
  }
};

}  // namespace solver
