#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/tables.h"

// The classic shape's distances: four bits a rank, the even rank of a pair
// in the low half of its byte, 20 MB for all (levels/distance_table.h reads
// them).

namespace solver {

constexpr std::size_t kDistanceBytes = kRanks / 2;

inline int DistanceAt(const std::uint8_t* distances, int r) { return (distances[r >> 1] >> ((r & 1) * 4)) & 15; }

// Writes distance n for every rank of the bitmap `level`.
void MarkLevel(const std::uint64_t* level, int n, std::uint8_t* distances);
// The same for the bitmap's words low_word to high_word - 1 alone.
void MarkLevelWords(const std::uint64_t* level, int low_word, int high_word, int n, std::uint8_t* distances);

// The moves of a pattern, stepping to its neighbours by making the moves
// rather than by the child-step tables, which take milliseconds to make:
// for a few answers.
int MovesOfPattern(const std::uint8_t* distances, Pattern P, char* moves);

}  // namespace solver
