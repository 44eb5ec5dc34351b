/*
 * Turns Python values into checked integers, seeds and patterns. A value of the wrong kind becomes
 * a TypeError and an integer or pattern that does not fit a ValueError, each naming its argument.
 * Single patterns go through PatternArgument; many go through PatternRows, whose constructor
 * checks the array's type and shape once, after which Read converts runs of rows and hands back a
 * bad row's fault instead of throwing it. Both paths end in FindFault, once every number is known
 * to fit an int.
 */
#include "python/arguments.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>
#include <type_traits>

#include "pattern/check.h"
#include "text/words.h"

namespace solver::python {

namespace {

// The text Python gives the value, str(value).
std::string TextOf(const py::handle& value) { return py::str(value).cast<std::string>(); }

[[noreturn]] void WrongType(std::string_view name, const std::string& expected, const py::handle& value) {
  throw py::type_error(std::string(name) + ": expected " + expected + ", not " +
                       TextOf(py::type::of(value).attr("__name__")));
}

// An integer's value, which Python holds whatever its size, as an int; a
// TypeError for anything that is no integer (a float, a string, None).
py::int_ IntegerOf(const py::handle& value, std::string_view name) {
  // Anything with __index__ passes, NumPy's integers included. Python's bool is a subclass of int
  // and would pass too, so it is refused by name.
  if (!PyIndex_Check(value.ptr()) || PyBool_Check(value.ptr())) WrongType(name, "an integer", value);
  return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
}

// The value as a long long, or none where it is past that range.
std::optional<long long> LongLongOf(const py::int_& value) {
  int overflow = 0;
  // Past the range this sets overflow to -1 or 1 and raises no Python error, so there is none to
  // clear before the caller throws its own.
  const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0) return std::nullopt;
  return n;
}

std::string OutOfRange(std::string_view name, const std::string& range, const py::int_& value) {
  return std::string(name) + " must be a number from " + range + ", not " + TextOf(value);
}

// A number of a pattern that is no piece however the pattern is made: past
// the command line's 32 bits.
std::string BeyondInt(const std::string& value) {
  return "number out of range (" + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + "), got " + value;
}

}  // namespace

std::int64_t IntegerArgument(const py::handle& value, std::string_view name, std::int64_t low, std::int64_t high,
                             std::string_view for_what) {
  const py::int_ number = IntegerOf(value, name);
  const std::optional<long long> n = LongLongOf(number);
  // The message prints the Python integer, not n, so a number past 64 bits is still shown whole.
  if (!n || *n < low || *n > high)
    throw py::value_error(
        OutOfRange(name, std::to_string(low) + " to " + std::to_string(high) + std::string(for_what), number));
  return *n;
}

void RequireInteger(const py::handle& value, std::string_view name) { (void)IntegerOf(value, name); }

std::uint64_t SeedArgument(const py::handle& value) {
  const py::int_ number = IntegerOf(value, "seed");
  const unsigned long long n = PyLong_AsUnsignedLongLong(number.ptr());
  // The largest seed, 2^64 - 1, equals the value returned on failure, so only a pending Python
  // error tells them apart. A negative or larger number leaves one, which must be cleared before
  // another exception is thrown.
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::value_error(
        OutOfRange("seed", "0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max()), number));
  }
  return n;
}

Pattern PatternArgument(Shape shape, const py::handle& given, std::string_view what) {
  const std::string name(what);
  py::object items = py::reinterpret_borrow<py::object>(given);
  // A list or a tuple is read without NumPy, which need not even be loaded.
  const bool listed = PyList_Check(given.ptr()) || PyTuple_Check(given.ptr());
  if (!listed && py::isinstance<py::array>(given)) {
    const auto array = py::reinterpret_borrow<py::array>(given);
    const char kind = array.dtype().kind();
    // Object arrays pass here because they may hold integers past 64 bits; their items are checked
    // one by one below. Floats and booleans are refused by the array's type, even when the array
    // is empty.
    if (kind != 'i' && kind != 'u' && kind != 'O')
      throw py::type_error(name + ": expected integers, not " + TextOf(array.dtype()));
    if (array.ndim() != 1)
      throw py::value_error(name + ": expected one row of numbers, not " + std::to_string(array.ndim()) + " axes");
    items = array.attr("tolist")();  // Python's integers, each as large as it is
  } else if (py::isinstance<py::str>(given) || py::isinstance<py::bytes>(given) || !PySequence_Check(given.ptr())) {
    WrongType(name, "a sequence of integers", given);
  }
  const auto sequence = py::reinterpret_borrow<py::sequence>(items);
  const auto count = static_cast<std::uint64_t>(sequence.size());
  // The type of every number first, then the count, then the values.
  std::string beyond;
  Pattern P{};
  std::size_t i = 0;
  for (const py::handle item : sequence) {
    // A string is a sequence too, but is left to IntegerOf, whose message names its type.
    if (PySequence_Check(item.ptr()) && !py::isinstance<py::str>(item))
      throw py::value_error(name + ": expected one row of numbers, not a sequence of them");
    const py::int_ number = IntegerOf(item, name);
    const std::optional<long long> n = LongLongOf(number);
    // Only the first such number is kept, and it is not thrown yet: in [2**40, "x"] the string's
    // TypeError comes first, and so would a wrong count.
    if ((!n || *n < INT_MIN || *n > INT_MAX) && beyond.empty()) beyond = BeyondInt(TextOf(number));
    // The sequence may be longer than P, so the extra numbers are checked for type but not stored.
    if (i < static_cast<std::size_t>(kMostPieces) && n && *n >= INT_MIN && *n <= INT_MAX) P[i] = static_cast<int>(*n);
    i++;
  }
  if (count != static_cast<std::uint64_t>(shape.pieces))
    throw py::value_error(name + ": " + ExpectedNumbers(shape.pieces, count));
  if (!beyond.empty()) throw py::value_error(name + ": " + beyond);
  const PatternFault fault = FindFault(shape, P.data());
  if (fault.fault != Fault::None) throw py::value_error(name + ": " + Describe(fault));
  return P;
}

PatternRows::PatternRows(Shape shape, const py::handle& given) : shape_(shape) {
  if (!py::isinstance<py::array>(given) && (py::isinstance<py::str>(given) || !PySequence_Check(given.ptr())))
    WrongType("patterns", "an array of integers", given);
  array_ = py::array::ensure(given);
  if (!array_) throw py::error_already_set();
  const char kind = array_.dtype().kind();
  if (kind != 'i' && kind != 'u' && kind != 'O')
    throw py::type_error("patterns: expected integers, not " + TextOf(array_.dtype()));
  // The number of axes is tested first, since shape(1) throws for an array of one axis.
  if (array_.ndim() != 2 || array_.shape(1) != shape.pieces)
    throw py::value_error("patterns: expected an array of (n, " + std::to_string(shape.pieces) + ") numbers");
  count_ = array_.shape(0);
  kind_ = kind;
  size_ = array_.itemsize();
  // Rows of Python objects are converted and checked here, all at once, so a bad one throws from
  // the constructor and Read has only to copy.
  if (kind == 'O') {
    objects_.resize(static_cast<std::size_t>(count_));
    for (py::ssize_t n = 0; n < count_; n++)
      objects_[static_cast<std::size_t>(n)] = PatternArgument(shape_, array_[py::int_(n)], "row " + std::to_string(n));
  }
}

template <class Number>
RowFault PatternRows::ReadAs(py::ssize_t start, int run, Pattern* P) const {
  // Unchecked access tests no index: start + run must not pass the row count, and the constructor
  // has matched the columns to the shape's pieces.
  const auto rows = array_.unchecked<Number, 2>();
  for (int n = 0; n < run; n++) {
    Pattern& row = P[n];
    bool fits = true;
    Number beyond = 0;
    for (int i = 0; i < shape_.pieces; i++) {
      const Number value = rows(start + n, i);
      bool in_int = false;
      // Unsigned numbers are compared as unsigned: cast to a signed 64 bits, 2^64 - 1 would become
      // -1 and seem to fit.
      if constexpr (std::is_signed_v<Number>)
        in_int = static_cast<std::int64_t>(value) >= INT_MIN && static_cast<std::int64_t>(value) <= INT_MAX;
      else
        in_int = static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(INT_MAX);
      // The first number that does not fit is the one reported; fits then stays false for the rest
      // of the row.
      if (!in_int && fits) beyond = value;
      fits = fits && in_int;
      row[static_cast<std::size_t>(i)] = in_int ? static_cast<int>(value) : 0;
    }
    // Reading stops at the first bad row. This test precedes FindFault, which would otherwise
    // judge the 0 stored in the number's place.
    if (!fits) return {start + n, "row " + std::to_string(start + n) + ": " + BeyondInt(std::to_string(beyond))};
    if (const PatternFault fault = FindFault(shape_, row.data()); fault.fault != Fault::None)
      return {start + n, "row " + std::to_string(start + n) + ": " + Describe(fault)};
  }
  return {};
}

RowFault PatternRows::Read(py::ssize_t start, int run, Pattern* P) const {
  if (!objects_.empty()) {
    std::copy(objects_.begin() + start, objects_.begin() + start + run, P);
    return {};
  }
  // The item type must match the array's kind and width exactly. Unsigned kinds are settled first,
  // so the sizes after them are for signed numbers.
  const char kind = kind_;
  const py::ssize_t size = size_;
  if (kind == 'u' && size == 1) return ReadAs<std::uint8_t>(start, run, P);
  if (kind == 'u' && size == 2) return ReadAs<std::uint16_t>(start, run, P);
  if (kind == 'u' && size == 4) return ReadAs<std::uint32_t>(start, run, P);
  if (kind == 'u' && size == 8) return ReadAs<std::uint64_t>(start, run, P);
  if (size == 1) return ReadAs<std::int8_t>(start, run, P);
  if (size == 2) return ReadAs<std::int16_t>(start, run, P);
  if (size == 4) return ReadAs<std::int32_t>(start, run, P);
  return ReadAs<std::int64_t>(start, run, P);
}

py::array_t<PatternCell> PatternArray(std::int64_t count, int pieces) {
  // The new array's cells are not initialised, so the caller has to fill every one.
  return py::array_t<PatternCell>({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(pieces)});
}

}  // namespace solver::python
