#pragma once

#include <cstdint>
#include <functional>

#include "levels/tables.h"
#include "pattern/steps.h"
#include "threads/threads.h"

namespace solver {

// Called as a level's scan goes on: once for each of its chunks of 1000000
// ranks (LevelChunks of them), on the calling thread. An empty one shows
// nothing.
using OnChunk = std::function<void()>;

// What an OnChunk throws stops the build (the study's BuildStopped): the
// level's threads take no chunk after the one each is on, and the build
// ends at once, its tables let go, the throw passed on to its caller.

constexpr int kRanksPerDot = 1000000;

// The chunks of a level's scan of the shape.
constexpr std::int64_t LevelChunks(Shape shape) { return (RanksOf(shape) + kRanksPerDot - 1) / kRanksPerDot; }

// Builds level n, the patterns first reached with n moves, from the frontier,
// and returns their number (the level's leafs). Afterwards the frontier is
// exactly the new level. Called for n = 1, 2, ... in order, each once.
std::int64_t Level(int n, Tables& tables, const OnChunk& on_chunk = {});

// How a level is found: by pushing each frontier pattern to its children,
// by pulling each unreached pattern from its frontier neighbours, or by
// whichever costs less for the frontier at hand (what Level does).
enum class Expand { Auto, Push, Pull };

// Level with the way and the number of threads given; the tables and the
// calls of on_chunk are the same for every choice.
std::int64_t Level(int n, Tables& tables, const OnChunk& on_chunk, int threads, Expand how);

// Whether level n + 1 of the tables is pulled, as `how` asks or, for Auto,
// as its frontier and unreached patterns say.
bool PullsLevel(const Tables& tables, Expand how, bool every_move_has_deltas);

// Makes the level of `count` patterns just built into next the frontier:
// what every level build ends with.
void TakeLevel(int n, Tables& tables, std::int64_t count);

// Builds level n on the shape's two-bit cells alone (distance_table.h),
// which hold every level before it, and returns its size: its cells are
// marked with n's residue. `frontier` is how many cells hold the residue of
// n - 1 (every third level down from it), `unreached` how many are 0; they
// tell a push from a pull. For a shape whose bitmaps do not fit beside its
// cells.
std::int64_t LevelOnCells(int n, Shape shape, std::uint8_t* cells, std::int64_t frontier, std::int64_t unreached,
                          const OnChunk& on_chunk, int threads);

// Level n on the two-bit cells alone of an index of placements
// (placements.h), as LevelOnCells builds a shape's.
class PlacementSteps;
std::int64_t LevelOnCells(int n, const PlacementSteps& steps, std::uint8_t* cells, std::int64_t frontier,
                          std::int64_t unreached, const OnChunk& on_chunk, int threads);

// Level n on the two-bit cells alone of an index of mirror classes
// (mirror.h): returns the classes found.
class MirrorSteps;
std::int64_t LevelOnCells(int n, const MirrorSteps& steps, std::uint8_t* cells, std::int64_t frontier,
                          std::int64_t unreached, const OnChunk& on_chunk, int threads);

// Called once level n is built, by the level loop (share.h).
using AfterLevel = std::function<void(int n)>;

// The child steps of a shape, made on first use and kept.
const ShapeSteps& StepsOf(Shape shape);

// Whether every move of the steps has deltas, so that no child is made from
// the pattern's digits.
bool EveryMoveHasDeltas(const ShapeSteps& steps);

}  // namespace solver
