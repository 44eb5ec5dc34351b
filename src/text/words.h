#pragma once

#include <cstdint>
#include <string>

#include "pattern/check.h"
#include "study/study.h"

// The words of the faults the study layer reports as values, the same for
// every face.

namespace solver {

// For instance "not a pattern: A[11]=13 is outside 1 to 12"; empty for
// Fault::None.
std::string Describe(const PatternFault& fault);

// Why a string is no move string of the shape: its first characters, quoted.
std::string DescribeMoves(const std::string& moves, Shape shape);

// "expected 12 numbers, got 11".
std::string ExpectedNumbers(int pieces, std::uint64_t got);

}  // namespace solver
