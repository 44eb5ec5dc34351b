#include "python/shape.h"

#include <algorithm>
#include <climits>

#include "pattern/apply.h"
#include "pattern/check.h"
#include "pattern/reach.h"
#include "python/interrupt.h"
#include "study/memory.h"
#include "study/random.h"
#include "text/words.h"

namespace solver::python {

namespace {

[[noreturn]] void Refuse(const std::string& why) { throw py::value_error(why); }

// A pattern of the shape from any integer sequence, or a ValueError in the
// command line's words.
Pattern PatternOf(Shape shape, const py::handle& given, const std::string& what) {
  const py::array array = py::array::ensure(given);
  if (!array) Refuse(what + ": expected a sequence of integers");
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') Refuse(what + ": expected integers, not " + std::string(py::str(array.dtype())));
  if (array.ndim() != 1) Refuse(what + ": expected one row of numbers, not " + std::to_string(array.ndim()) + " axes");
  if (array.size() != shape.pieces)
    Refuse(what + ": " + ExpectedNumbers(shape.pieces, static_cast<std::uint64_t>(array.size())));
  const auto numbers = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
  Pattern P{};
  for (int i = 0; i < shape.pieces; i++) {
    const std::int64_t value = numbers.at(i);
    // A number past int is no piece, as the command line's beyond 32 bits.
    P[static_cast<std::size_t>(i)] = value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
  }
  const PatternFault fault = FindFault(shape, P.data());
  if (fault.fault != Fault::None) Refuse(what + ": " + Describe(fault));
  return P;
}

// Patterns as NumPy rows.
template <class Number>
py::array_t<Number> Rows(std::int64_t count, int pieces) {
  return py::array_t<Number>({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(pieces)});
}

// Rows start to start + block - 1 of an (n, pieces) array into P, each
// checked: a ValueError names the first faulty row.
template <class Rows>
void ReadRows(Shape shape, const Rows& rows, py::ssize_t start, int block, Pattern* P) {
  for (int n = 0; n < block; n++) {
    Pattern& row = P[n];
    for (int i = 0; i < shape.pieces; i++) {
      const std::int64_t value = rows(start + n, i);
      row[static_cast<std::size_t>(i)] = value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
    }
    if (const PatternFault fault = FindFault(shape, row.data()); fault.fault != Fault::None)
      Refuse("row " + std::to_string(start + n) + ": " + Describe(fault));
  }
}

// The answers of rows start on into the distances and the list of moves.
template <class Distances>
void WriteRows(const Answer* answers, py::ssize_t start, int block, Distances& distance, const py::list& moves) {
  for (int n = 0; n < block; n++) {
    const Answer& answer = answers[n];
    if (answer.fault.fault != Fault::None) Refuse("row " + std::to_string(start + n) + ": " + Describe(answer.fault));
    distance(start + n) = answer.distance;
    PyObject* text = PyUnicode_FromKindAndData(PyUnicode_1BYTE_KIND, answer.moves, answer.distance);
    if (!text) throw py::error_already_set();
    PyList_SET_ITEM(moves.ptr(), start + n, text);  // the list takes it
  }
}

std::string MovesOf(const Answer& answer) {
  return std::string(answer.moves, static_cast<std::size_t>(answer.distance));
}

}  // namespace

PyShape::PyShape(int pieces, int window, std::optional<std::string> tables, bool cache, py::object progress)
    : shape_{pieces, window}, progress_(std::move(progress)) {
  const ShapeFault fault = FindShapeFault(pieces, window, true);
  if (fault == ShapeFault::kPieces) Refuse("pieces must be " + PiecesText() + ", not " + std::to_string(pieces));
  if (fault != ShapeFault::kNone)
    Refuse("window must be " + WindowsText(pieces) + " for " + std::to_string(pieces) + " pieces, not " +
           std::to_string(window));
  if (tables && !cache) Refuse("tables and cache=False exclude each other");
  if (tables && (tables->empty() || tables->back() == '/'))
    Refuse("tables must be a file name, not \"" + *tables + "\"");
  choice_.named = tables.has_value();
  choice_.path = tables.value_or("");
  choice_.no_cache = !cache;
}

// Raises a Python error of that type with the text.
[[noreturn]] void Raise(PyObject* type, const std::string& why) {
  PyErr_SetString(type, why.c_str());
  throw py::error_already_set();
}

// What became of a table file that did not fail the start (a file that
// could not be written, one built again), as the command line's notes on
// standard error: a RuntimeWarning each.
void Warn(const TableReport& report) {
  for (const std::string& note : report.notes)
    if (PyErr_WarnEx(PyExc_RuntimeWarning, note.c_str(), 1) != 0) throw py::error_already_set();
}

OnBuildStep PyShape::Progress(const std::atomic<bool>& stop) const {
  // Called for every chunk of every level, on the build's own thread: so a
  // Ctrl-C stops the build within a chunk's work.
  return [this, &stop](const BuildStep& step) {
    if (stop.load()) throw BuildStopped{};
    if (progress_.is_none()) return;
    const py::gil_scoped_acquire held;
    try {
      progress_(step.level, step.done, step.chunks);
    } catch (const py::error_already_set&) {  // a callback's fault does not stop the build
    }
  };
}

std::unique_lock<std::mutex> PyShape::Starting() {
  // Waited for without the GIL: the thread that starts may need it for the
  // progress callback.
  std::unique_lock<std::mutex> lock(starting_, std::defer_lock);
  const py::gil_scoped_release released;
  lock.lock();
  return lock;
}

const Study& PyShape::Table() {
  const std::unique_lock<std::mutex> lock = Starting();
  if (study_) return *study_;
  if (const Outcome fits = FitsMemory(shape_, MachineBytes()); !fits) Raise(PyExc_MemoryError, fits.why());
  auto study = std::make_unique<Study>();
  TableReport report;
  const Outcome started = Interruptibly(
      [&](const std::atomic<bool>& stop) { return study->StartCompact(shape_, choice_, report, Progress(stop)); });
  if (!started) Raise(PyExc_OSError, started.why());
  Warn(report);
  study_ = std::move(study);
  return *study_;
}

const SearchedStudy& PyShape::Search() {
  const std::unique_lock<std::mutex> lock = Starting();
  if (searched_) return *searched_;
  auto searched = std::make_unique<SearchedStudy>();
  TableReport report;
  const Outcome started = Interruptibly(
      [&](const std::atomic<bool>& stop) { return searched->Start(shape_, choice_, report, Progress(stop)); });
  if (!started) Raise(PyExc_OSError, started.why());
  Warn(report);
  searched_ = std::move(searched);
  return *searched_;
}

bool PyShape::Searches() {
  // cppcheck-suppress unreadVariable ; held to the end, for study_ and searched_
  const std::unique_lock<std::mutex> lock = Starting();
  if (study_) return false;
  if (searched_ || !FitsMemory(shape_, MachineBytes())) return true;
  return !BuildsInSeconds(shape_) && !TableKept(shape_, choice_);
}

std::tuple<int, std::string> PyShape::Answered(const Pattern& P, const Target& target) {
  Answer answer;
  if (Searches()) {
    const SearchedStudy& searched = Search();
    answer = Interruptibly([&](const std::atomic<bool>& stop) {
      bool stopped = false;
      return searched.Solve(P, target, &stop, stopped);
    });
  } else {
    const Study& study = Table();
    const py::gil_scoped_release released;
    answer = study.Solve(P, target);
  }
  if (answer.fault.fault != Fault::None) Refuse("pattern: " + Describe(answer.fault));
  return {answer.distance, MovesOf(answer)};
}

py::int_ PyShape::reachable() const {
  py::int_ order(1);
  for (const std::vector<int>& orbit : MoveGroupOf(shape_).orbits()) order = py::int_(order * py::int_(orbit.size()));
  return order;
}

int PyShape::gods_number() { return Table().levels(); }

py::array_t<std::int64_t> PyShape::levels() {
  const Study& study = Table();
  py::array_t<std::int64_t> sizes(study.levels() + 1);
  for (int d = 0; d <= study.levels(); d++) sizes.mutable_at(d) = study.level_size(d);
  return sizes;
}

std::tuple<int, std::string> PyShape::solve(const py::handle& pattern) {
  return Answered(PatternOf(shape_, pattern, "pattern"), Target(shape_));
}

std::tuple<int, std::string> PyShape::solve_to(const py::handle& pattern, const py::handle& target) {
  const Pattern P = PatternOf(shape_, pattern, "pattern");
  Target to(shape_);
  (void)Target::Make(shape_, PatternOf(shape_, target, "target"), to);
  return Answered(P, to);
}

std::tuple<py::array_t<std::int32_t>, py::list> PyShape::solve_many(const py::handle& patterns) {
  const py::array array = py::array::ensure(patterns);
  if (!array) Refuse("patterns: expected an array of integers");
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') Refuse("patterns: expected integers, not " + std::string(py::str(array.dtype())));
  if (array.ndim() != 2 || array.shape(1) != shape_.pieces)
    Refuse("patterns: expected an array of (n, " + std::to_string(shape_.pieces) + ") numbers");
  const auto numbers = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
  const auto rows = numbers.unchecked<2>();
  const py::ssize_t count = numbers.shape(0);
  const bool searches = Searches();
  const SearchedStudy* searched = searches ? &Search() : nullptr;
  const Study* study = searches ? nullptr : &Table();
  py::array_t<std::int32_t> distances(count);
  auto distance = distances.mutable_unchecked<1>();
  py::list moves(count);
  // A block at a time: its rows read and checked, answered without the GIL,
  // then written out, so that what is held is a block's, not the whole.
  constexpr py::ssize_t kBlock = 16384;  // answered on every core (Study::SolveMany)
  std::vector<Pattern> P(static_cast<std::size_t>(std::min(kBlock, count)));
  std::vector<Answer> answers(P.size());
  const Target target(shape_);
  for (py::ssize_t start = 0; start < count; start += kBlock) {
    const int block = static_cast<int>(std::min(kBlock, count - start));
    ReadRows(shape_, rows, start, block, P.data());
    if (searched) {
      Interruptibly([&](const std::atomic<bool>& stop) {
        bool stopped = false;
        for (int n = 0; n < block && !stopped; n++)
          answers[static_cast<std::size_t>(n)] =
              searched->Solve(P[static_cast<std::size_t>(n)], target, &stop, stopped);
        return stopped;
      });
    } else {
      const py::gil_scoped_release released;
      study->SolveMany(P.data(), block, answers.data(), target);
    }
    WriteRows(answers.data(), start, block, distance, moves);
  }
  return {distances, moves};
}

py::list PyShape::all_shortest(const py::handle& pattern) {
  const Pattern P = PatternOf(shape_, pattern, "pattern");
  if (Searches() && !FitsMemory(shape_, MachineBytes()))
    Refuse("all_shortest needs the shape's table, which does not fit this machine");
  const Study& study = Table();
  auto found = std::make_unique<ShortestStrings>();
  PatternFault fault;
  {
    const py::gil_scoped_release released;
    fault = study.Shortest(P, *found, Target(shape_));
  }
  if (fault.fault != Fault::None) Refuse("pattern: " + Describe(fault));
  py::list strings;
  for (int i = 0; i < found->count; i++)
    strings.append(py::str(found->moves[i], static_cast<std::size_t>(found->length)));
  return strings;
}

py::int_ PyShape::count(const py::handle& pattern) {
  const Pattern P = PatternOf(shape_, pattern, "pattern");
  if (Searches() && !FitsMemory(shape_, MachineBytes()))
    Refuse("count needs the shape's table, which does not fit this machine");
  const Study& study = Table();
  if (const PatternFault fault = study.FaultOf(P); fault.fault != Fault::None) Refuse("pattern: " + Describe(fault));
  const PathCount paths = Interruptibly([&](const std::atomic<bool>& /*stop*/) { return study.CountShortest(P); });
  return py::int_(py::str(CountText(paths)));
}

py::array_t<std::int64_t> PyShape::apply(const std::string& moves, const py::handle& pattern) {
  Pattern P = pattern.is_none() ? Solved(shape_) : PatternOf(shape_, pattern, "pattern");
  const int count = static_cast<int>(std::min<std::size_t>(moves.size(), INT_MAX));
  if (moves.size() > INT_MAX || ApplyMoves(shape_, P, moves.data(), count) < count)
    Refuse("moves: " + DescribeMoves(moves, shape_));
  py::array_t<std::int64_t> out(shape_.pieces);
  for (int i = 0; i < shape_.pieces; i++) out.mutable_at(i) = P[static_cast<std::size_t>(i)];
  return out;
}

py::array_t<std::uint8_t> PyShape::random(std::int64_t count, std::optional<int> level,
                                          std::optional<std::uint64_t> seed) {
  if (count < 0) Refuse("count must be 0 or more, not " + std::to_string(count));
  const std::uint64_t drawn_from = seed.value_or(FreshSeed());
  py::array_t<std::uint8_t> out = Rows<std::uint8_t>(count, shape_.pieces);
  auto rows = out.mutable_unchecked<2>();
  // As `solver random` draws: from the table where it fits, else from the
  // group the moves generate.
  if (!FitsMemory(shape_, MachineBytes())) {
    if (level) Refuse("level needs the shape's table, which does not fit this machine");
    GroupDraws draws(shape_, drawn_from);
    Pattern P{};
    for (std::int64_t n = 0; n < count; n++) {
      draws.Next(P);
      for (int i = 0; i < shape_.pieces; i++) rows(n, i) = static_cast<std::uint8_t>(P[static_cast<std::size_t>(i)]);
    }
    return out;
  }
  const Study& study = Table();
  if (level && (*level < 0 || *level > study.levels()))
    Refuse("level must be a number from 0 to " + std::to_string(study.levels()) + ", not " + std::to_string(*level));
  constexpr std::int64_t kFew = 16;
  Draws draws(study, level.value_or(-1), drawn_from, count > kFew, static_cast<std::uint64_t>(count));
  const py::gil_scoped_release released;
  // The patterns alone, a block at a time on every core, as solver random
  // draws them.
  constexpr std::int64_t kBlock = std::int64_t{1} << 15;
  std::vector<Pattern> drawn(static_cast<std::size_t>(std::min(count, kBlock)));
  for (std::int64_t n = 0; n < count; n += kBlock) {
    const int block = static_cast<int>(std::min(kBlock, count - n));
    draws.NextMany(block, drawn.data(), nullptr);
    for (int j = 0; j < block; j++)
      for (int i = 0; i < shape_.pieces; i++)
        rows(n + j, i) = static_cast<std::uint8_t>(drawn[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
  }
  return out;
}

py::array_t<std::uint8_t> PyShape::list(std::optional<int> level) {
  const Study& study = Table();
  if (level && (*level < 0 || *level > study.levels()))
    Refuse("level must be a number from 0 to " + std::to_string(study.levels()) + ", not " + std::to_string(*level));
  const std::int64_t patterns = level ? study.level_size(*level) : study.reachable();
  const int width = shape_.pieces;
  py::array_t<std::uint8_t> out = Rows<std::uint8_t>(patterns, width);
  std::uint8_t* row = out.mutable_data();
  const std::uint8_t* end = row + patterns * width;
  const py::gil_scoped_release released;
  study.EachPattern(level.value_or(-1), [&](const Pattern& P, int /*changed*/, const Answer& /*answer*/) {
    std::transform(P.begin(), P.begin() + width, row, [](int v) { return static_cast<std::uint8_t>(v); });
    row += width;
    return row < end;
  });
  return out;
}

std::string PyShape::repr() const {
  return "solver.Shape(pieces=" + std::to_string(shape_.pieces) + ", window=" + std::to_string(shape_.window) + ")";
}

}  // namespace solver::python
