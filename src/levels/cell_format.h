#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pattern/shape.h"

// What a table's cells hold, and what they take: the one home of these
// facts for the builds, the table file and the answers.
//
// A cell holds a rank's distance from solved in 4 bits (a shape whose depth
// is known and within 15 levels), a byte (every other shape of at most 2^31
// ranks, some of which are more than 15 moves deep), or 2 bits for the
// largest.
// Two bits hold 0 for a rank not reached yet, else the distance's residue
// mod 3, plus one: a neighbour is at most one move nearer or further, so the
// residue tells which neighbours are a move closer.

namespace solver {

// Whether four bits hold every distance of the shape: only where its depth
// is known (shape.h) and within 15.
constexpr bool NibblesHold(Shape shape) { return MostLevelsOf(shape) <= 15; }

// The bits of a cell the program keeps for a shape, as its plan asks
// (plan.h): every build and table takes them from the plan.
constexpr int CellBitsOf(Shape shape) {
  if (NibblesHold(shape)) return 4;
  return RanksOf(shape) <= (std::int64_t{1} << 31) ? 8 : 2;
}

// Whether a table can keep cells of that many bits for the shape: four bits
// only where they hold every distance.
constexpr bool CellBitsFit(Shape shape, int bits) {
  return bits == 2 || bits == 8 || (bits == 4 && NibblesHold(shape));
}

// The two-bit mark of distance d.
constexpr int ResidueMark(int distance) { return (distance % 3) + 1; }

// The two-bit mark of distance d in every cell of a word.
constexpr std::uint64_t ResidueInEveryCell(int distance) {
  return static_cast<std::uint64_t>(ResidueMark(distance)) * 0x5555555555555555;
}

// The bytes of the distances of that many ranks in cells of that many bits:
// two-bit cells fill whole words, as they are marked a word at a time. In 64
// bits, for the memory a shape would need on any machine.
constexpr std::uint64_t CellBytesOfRanks(std::uint64_t ranks, int bits) {
  if (bits == 2) return (ranks + 31) / 32 * 8;
  return bits == 4 ? ranks / 2 : ranks;
}
// The bytes of one bitmap of that many ranks, a bit a rank in whole words.
constexpr std::uint64_t BitmapBytesOfRanks(std::uint64_t ranks) { return (ranks + 63) / 64 * 8; }

// The same, for a shape's tables in this process's memory.
constexpr std::size_t CellBytes(Shape shape, int bits) {
  return static_cast<std::size_t>(CellBytesOfRanks(static_cast<std::uint64_t>(RanksOf(shape)), bits));
}
constexpr std::size_t BitmapBytes(Shape shape) {
  return static_cast<std::size_t>(BitmapBytesOfRanks(static_cast<std::uint64_t>(RanksOf(shape))));
}

// The words of a bitmap of the shape's ranks.
constexpr int WordsOf(Shape shape) { return static_cast<int>((RanksOf(shape) + 63) / 64); }

// The ranks a block count covers, for cells of that many bits. A draw from
// a level finds its block from the counts, then its pattern in the block:
// cell by cell where a cell tells its level (16384 ranks, a chunk of byte
// cells), walking each pattern of the level's residue in two-bit cells
// (4096). More for the largest shapes, so that a level's counts stay within
// 1 MB (2^18 blocks).
constexpr std::int64_t BlockRanksOf(Shape shape, int bits) {
  return std::max<std::int64_t>(bits == 2 ? 4096 : 16384, RanksOf(shape) >> 18);
}

}  // namespace solver
