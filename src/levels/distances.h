#pragma once

#include <cstdint>

// Four-bit cells: a rank's distance in a nibble, the even rank of a pair in
// the low half of its byte (levels/distance_table.h reads them).

namespace solver {

// Writes distance n for every rank of the bitmap words low_word to
// high_word - 1 of `level`, into cells all 0 there.
void MarkLevelWords(const std::uint64_t* level, int low_word, int high_word, int n, std::uint8_t* distances);

}  // namespace solver
