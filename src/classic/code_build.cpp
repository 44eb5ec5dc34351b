/*
 * Drives a level-by-level build over one set of tables: Start obtains and seeds them, each
 * BuildLevel call adds a level, and Table converts them once complete.
 */
#include "classic/code_build.h"

#include <cassert>

#include "classic/code_table.h"
#include "classic/level.h"
#include "classic/solution.h"

namespace solver {

bool CodeBuild::Start() {
  // Releasing first lets a repeated Start begin afresh without leaking the earlier tables.
  ReleaseTables(tables_);
  if (!ObtainTables(tables_)) return false;
  Seed(tables_, kSolved.data());
  return true;
}

std::int64_t CodeBuild::BuildLevel(const OnChunk& on_chunk) {
  assert(!complete());
  return Level(tables_.levels_built + 1, tables_, on_chunk);
}

std::unique_ptr<DistanceTable> CodeBuild::Table() const {
  assert(complete());
  return CodeTableOf(tables_);
}

int CodeBuild::NewestMoves(const Pattern& P, char* moves) const {
  const std::uint64_t code = PatternB(tables_, Num(P.data()));
  // A zero code gives -1 and leaves moves unwritten.
  return code == 0 ? -1 : MoveDigits(code, moves);
}

}  // namespace solver
