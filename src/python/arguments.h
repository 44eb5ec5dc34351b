#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/pattern.h"
#include "pattern/shape.h"

// What a Python caller gives the module, read as the command line reads its
// arguments: integers within their ranges, patterns and arrays of them. A
// wrong type is a TypeError naming the parameter; a value out of its range
// or no pattern a ValueError in the command line's words, the value shown
// as it was given, however large.

namespace solver::python {

namespace py = pybind11;

// The dtype of every pattern the module gives: a byte a piece (32 pieces at
// most). Patterns are taken in any integer dtype.
using PatternCell = std::uint8_t;

// An integer parameter from low to high; for_what follows the range in the
// fault (" for 12 pieces").
std::int64_t IntegerArgument(const py::handle& value, std::string_view name, std::int64_t low, std::int64_t high,
                             std::string_view for_what = "");
// A TypeError unless the value is an integer, for a parameter whose range
// is known only later.
void RequireInteger(const py::handle& value, std::string_view name);
// A seed, 0 to 2^64 - 1.
std::uint64_t SeedArgument(const py::handle& value);

// A pattern of the shape from a sequence or an array of integers; what
// names it in the faults ("pattern", "target").
Pattern PatternArgument(Shape shape, const py::handle& given, std::string_view what);

// The first row of a run that is no pattern, and why (row -1: none).
struct RowFault {
  py::ssize_t row = -1;
  std::string why;
};

// An (n, pieces) array of integer patterns, read a run of rows at a time in
// its own dtype, without a copy and without the GIL, on any thread. An
// array of Python's own integers (dtype object) is read whole at the start.
class PatternRows {
 public:
  PatternRows(Shape shape, const py::handle& given);
  py::ssize_t count() const { return count_; }
  // Rows start to start + run - 1 into P, each checked, up to the first
  // that is no pattern.
  RowFault Read(py::ssize_t start, int run, Pattern* P) const;

 private:
  template <class Number>
  RowFault ReadAs(py::ssize_t start, int run, Pattern* P) const;
  Shape shape_;
  py::array array_;
  py::ssize_t count_ = 0;
  // The dtype, kept: nothing of Python is asked for off the GIL.
  char kind_ = 0;
  py::ssize_t size_ = 0;
  std::vector<Pattern> objects_;  // the rows of an array of dtype object
};

// A (count, pieces) array of the patterns' dtype.
py::array_t<PatternCell> PatternArray(std::int64_t count, int pieces);

}  // namespace solver::python
