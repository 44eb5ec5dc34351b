/*
 * Carries each Python call through the same stages: arguments are checked and copied into C++
 * values, an answerer or table is opened if none is there yet, the work runs without the GIL, and
 * the results become Python objects. The opened answerer and table are kept in the shape and
 * shared by later calls, and a mutex guards their opening. Work that may take long goes through
 * Interruptibly, so that Ctrl-C reaches it. Faults in the input are raised as ValueError or
 * TypeError, as far as possible before anything is opened.
 */
#include "python/shape.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <vector>

#include "pattern/apply.h"
#include "pattern/check.h"
#include "pattern/reach.h"
#include "python/interrupt.h"
#include "study/random.h"
#include "text/words.h"
#include "threads/threads.h"

namespace solver::python {

namespace {

// Needs no GIL to throw: pybind11 turns the C++ exception into a ValueError when the call returns
// to Python.
[[noreturn]] void Refuse(const std::string& why) { throw py::value_error(why); }

// The answers of rows start on into the distances, and their moves after
// those before them.
void WriteRows(const Answer* answers, py::ssize_t start, int block, std::int32_t* distance, std::string& moves) {
  // Blocks must come in ascending order, since the moves are appended with no separator and are
  // later cut apart by the distances alone. Row numbers in faults count from the whole array: n =
  // 3 in a block starting at 1024 is row 1027.
  for (int n = 0; n < block; n++) {
    const Answer& answer = answers[n];
    if (answer.fault.fault != Fault::None) Refuse("row " + std::to_string(start + n) + ": " + Describe(answer.fault));
    distance[start + n] = answer.distance;
    moves.append(answer.moves, static_cast<std::size_t>(answer.distance));
  }
}

// The move strings as one NumPy array of fixed-width strings, as wide as the
// longest: each row's distance of characters from the moves, in turn.
py::array MoveStrings(const std::string& moves, const std::int32_t* distance, py::ssize_t count) {
  // The width is at least 1, for an empty array, where there is no largest element to read, and
  // for rows that are all solved already. Distances 2, 0 and 3 give "<U3".
  const std::int32_t widest = count == 0 ? 1 : std::max(1, *std::max_element(distance, distance + count));
  py::array strings(py::dtype("<U" + std::to_string(widest)), std::vector<py::ssize_t>{count});
  auto* out = static_cast<std::uint32_t*>(strings.mutable_data());
  // NumPy stores such strings as four bytes a character and drops trailing zeros on reading, so
  // the zeros end each string shorter than the width.
  std::fill(out, out + (count * widest), 0U);
  std::size_t at = 0;
  // With distances 2, 0, 3 and five characters in moves, the first row takes characters 0 and 1,
  // the second none, the third 2 to 4. The sum of the distances must equal the length of moves.
  for (py::ssize_t n = 0; n < count; n++, out += widest)
    for (std::int32_t i = 0; i < distance[n]; i++) out[i] = static_cast<unsigned char>(moves[at++]);
  return strings;
}

// The length comes from the distance, so the buffer need not end in a zero.
std::string MovesOf(const Answer& answer) {
  return std::string(answer.moves, static_cast<std::size_t>(answer.distance));
}

}  // namespace

PyShape::PyShape(const py::handle& pieces, const py::handle& window, const py::handle& tables, bool cache,
                 py::object progress)
    : progress_(std::move(progress)) {
  // Pieces must be read before window, whose upper limit depends on it: 12 pieces allow windows 2
  // to 11.
  shape_.pieces = static_cast<int>(IntegerArgument(pieces, "pieces", kFewestPieces, kMostPieces));
  shape_.window = static_cast<int>(
      IntegerArgument(window, "window", 2, shape_.pieces - 1, " for " + std::to_string(shape_.pieces) + " pieces"));
  if (const ShapeFault fault = FindShapeFault(shape_.pieces, shape_.window, true); fault != ShapeFault::kNone)
    Refuse("no such shape: " + std::to_string(shape_.pieces) + " pieces, moves of " + std::to_string(shape_.window));
  // Tested before the cast below, which would also take bytes.
  if (!tables.is_none() && !py::isinstance<py::str>(tables))
    throw py::type_error("tables: expected a file name, not " +
                         std::string(py::str(py::type::of(tables).attr("__name__"))));
  const std::optional<std::string> path =
      tables.is_none() ? std::nullopt : std::optional<std::string>(tables.cast<std::string>());
  if (path && !cache) Refuse("tables and cache=False exclude each other");
  // The test for an empty name comes first, as back() on an empty string is undefined.
  if (path && (path->empty() || path->back() == '/')) Refuse("tables must be a file name, not \"" + *path + "\"");
  choice_.named = path.has_value();
  choice_.path = path.value_or("");
  choice_.no_cache = !cache;
}

// Raises a Python error of that type with the text.
[[noreturn]] void Raise(PyObject* type, const std::string& why) {
  // The GIL must be held: the error is set in Python's own state, and error_already_set picks it
  // up from there. This way a type known only at run time, such as BuildStopped, can be raised.
  PyErr_SetString(type, why.c_str());
  throw py::error_already_set();
}

// What became of a table file that did not fail the start (a file that
// could not be written, one built again), as the command line's notes on
// standard error: a RuntimeWarning each.
void Warn(const TableReport& report) {
  // The call returns nonzero when the caller's warning filters turn the warning into an error;
  // that error is then raised and the remaining notes are not given.
  for (const std::string& note : report.notes)
    if (PyErr_WarnEx(PyExc_RuntimeWarning, note.c_str(), 1) != 0) throw py::error_already_set();
}

// The function returned keeps a reference to stop and the shape's address, so it must not outlive
// either. Opened meets this, since Interruptibly waits for the work to end before its flag goes
// away.
OnBuildStep PyShape::Progress(const std::atomic<bool>& stop) const {
  // Called for every chunk of every level, on the build's own thread: so a
  // Ctrl-C stops the build within a chunk's work.
  return [this, &stop](const BuildStep& step) {
    // Looked at before the GIL is asked for, so a stop takes effect without waiting for Python,
    // and also when no callback was given.
    if (stop.load()) throw BuildStopped{};
    if (progress_.is_none()) return;
    // Can be had here because the calling thread gives the GIL up while it waits in Interruptibly.
    // It stays held until the caught error, which owns Python objects, is gone.
    const py::gil_scoped_acquire held;
    try {
      progress_(step.level, step.done, step.chunks);
    } catch (const py::error_already_set& fault) {
      // BuildStopped stops the build; any other fault of a callback does not.
      if (fault.matches(BuildStoppedType())) throw BuildStopped{};
    }
  };
}

// Returns with both the mutex and the GIL held. A thread waiting for the mutex has given up the
// GIL first, so the owner of the mutex can take the GIL back and the two never wait for each
// other.
std::unique_lock<std::mutex> PyShape::Starting() {
  // Waited for without the GIL: the thread that starts may need it for the
  // progress callback.
  std::unique_lock<std::mutex> lock(starting_, std::defer_lock);
  const py::gil_scoped_release released;
  lock.lock();
  return lock;
}

// Call this with the lock from Starting held and with the slot empty. The new answerer lives in a
// local until it has opened, so a failure or a Ctrl-C leaves the slot empty and the next call
// tries again.
const Answerer& PyShape::Opened(std::unique_ptr<Answerer>& into, const AnswerNeeds& needs) {
  auto answerer = std::make_unique<Answerer>();
  TableReport report;
  const Outcome started = Interruptibly(
      [&](const std::atomic<bool>& stop) { return answerer->Open(shape_, choice_, needs, report, Progress(stop)); });
  if (!started) {
    if (started.why() == kBuildStopped) Raise(BuildStoppedType(), started.why());
    // MemoryError is for one case, a table that was needed and does not fit; if no table was
    // needed, or it would have fitted, the failure is an OSError.
    Raise(!needs.table || TableFits(shape_) ? PyExc_OSError : PyExc_MemoryError, started.why());
  }
  // Comes before the answerer is stored: a warning raised as an error therefore fails this call
  // and leaves the slot empty.
  Warn(report);
  into = std::move(answerer);
  return *into;
}

// The reference outlives the lock because a filled slot is not filled again; it stays good as long
// as the shape does.
const Answerer& PyShape::Answers() {
  // cppcheck-suppress unreadVariable ; held to the end, for answerer_
  const std::unique_lock<std::mutex> lock = Starting();
  return answerer_ ? *answerer_ : Opened(answerer_, {});
}

// With nothing open yet, the answerer opened here goes into answerer_ and so serves later solves
// as well. If the present one answers from a table, that table is used. If it searches, a second
// answerer with a table is opened once and kept in table_ beside it.
const Study& PyShape::Table() {
  // cppcheck-suppress unreadVariable ; held to the end, for answerer_ and table_
  const std::unique_lock<std::mutex> lock = Starting();
  const AnswerNeeds table{false, true};
  if (!answerer_) return Opened(answerer_, table).table();
  if (!answerer_->searches()) return answerer_->table();
  return table_ ? table_->table() : Opened(table_, table).table();
}

std::tuple<int, std::string> PyShape::Answered(const Pattern& P, const Target& target) {
  // Refused before anything is read or built.
  if (const PatternFault fault = FaultBeforeOpening(shape_, P, target); fault.fault != Fault::None)
    Refuse("pattern: " + Describe(fault));
  const Answerer& answerer = Answers();
  Answer answer;
  // A search can run long, so it gets its own thread and a stop flag; a table answer runs on the
  // caller's thread with the GIL released. The local stopped is not read, because after a stop
  // Interruptibly throws instead of returning an answer.
  if (answerer.searches()) {
    answer = Interruptibly([&](const std::atomic<bool>& stop) {
      bool stopped = false;
      return answerer.Solve(P, target, &stop, stopped);
    });
  } else {
    const py::gil_scoped_release released;
    answer = answerer.Solve(P, target);
  }
  if (answer.fault.fault != Fault::None) Refuse("pattern: " + Describe(answer.fault));
  return {answer.distance, MovesOf(answer)};
}

py::int_ PyShape::reachable() const {
  py::int_ order(1);
  // The product is formed in Python integers, since it can pass 64 bits: 21 pieces in every order
  // are already more than 2^64. Orbits of 4, 3 and 2 would give 24.
  for (const std::vector<int>& orbit : MoveGroupOf(shape_).orbits()) order = py::int_(order * py::int_(orbit.size()));
  return order;
}

int PyShape::gods_number() { return Table().levels(); }

py::array_t<std::int64_t> PyShape::levels() {
  const Study& study = Table();
  // One entry more than the deepest level, because distance 0 counts too: a deepest level of 9
  // gives 10 entries.
  py::array_t<std::int64_t> sizes(study.levels() + 1);
  for (int d = 0; d <= study.levels(); d++) sizes.mutable_at(d) = study.level_size(d);
  return sizes;
}

std::tuple<int, std::string, int> PyShape::AnsweredFast(const Pattern& P, const Target& target) {
  if (const PatternFault fault = FaultBeforeOpening(shape_, P, target); fault.fault != Fault::None)
    Refuse("pattern: " + Describe(fault));
  const Answerer& answerer = Answers();
  FastAnswer fast;
  if (answerer.searches()) {
    fast = Interruptibly([&](const std::atomic<bool>& stop) {
      bool stopped = false;
      return answerer.SolveFast(P, target, &stop, stopped);
    });
  } else {
    const py::gil_scoped_release released;
    bool stopped = false;
    fast = answerer.SolveFast(P, target, nullptr, stopped);
  }
  if (fast.answer.fault.fault != Fault::None) Refuse("pattern: " + Describe(fast.answer.fault));
  return {fast.answer.distance, MovesOf(fast.answer), fast.bound};
}

py::tuple PyShape::solve(const py::handle& pattern, bool fast) {
  const Pattern P = PatternArgument(shape_, pattern, "pattern");
  if (fast) {
    const auto [length, moves, bound] = AnsweredFast(P, Target(shape_));
    return py::make_tuple(length, moves, bound);
  }
  const auto [distance, moves] = Answered(P, Target(shape_));
  return py::make_tuple(distance, moves);
}

std::tuple<int, std::string> PyShape::solve_to(const py::handle& pattern, const py::handle& target) {
  // Both patterns are read before anything is opened, this one first, so if both are wrong the
  // fault names "pattern".
  const Pattern P = PatternArgument(shape_, pattern, "pattern");
  Target to(shape_);
  (void)Target::Make(shape_, PatternArgument(shape_, target, "target"), to);
  return Answered(P, to);
}

std::tuple<py::array_t<std::int32_t>, py::array> PyShape::solve_many(const py::handle& patterns) {
  const PatternRows rows(shape_, patterns);
  const py::ssize_t count = rows.count();
  const Answerer& answerer = Answers();
  if (answerer.searches()) return SearchMany(rows);
  const Study& study = answerer.table();
  // Every answer is at most the deepest level long: the strings are as
  // wide, and each row is written where it goes, on every core.
  const int width = std::max(1, study.levels());
  py::array_t<std::int32_t> distances(count);
  py::array strings(py::dtype("<U" + std::to_string(width)), std::vector<py::ssize_t>{count});
  // The raw pointers are taken while the GIL is held; the threads then write through them without
  // touching a Python object. Each row has its own place, so these writes need no lock.
  std::int32_t* distance = distances.mutable_data();
  auto* text = static_cast<std::uint32_t*>(strings.mutable_data());
  const Target target(shape_);
  // The first row that is no pattern or gets no answer, of all the runs.
  std::mutex faulty;
  RowFault first;
  // Only ever lowered, and under the mutex. Runs past a known fault end early, while earlier runs
  // go on and may find a lower one, so the row reported does not depend on timing: faults at 5000
  // and then 300 leave 300.
  std::atomic<py::ssize_t> stop_at{count};
  {
    const py::gil_scoped_release released;
    // A run a thread, taken in pieces that Study::SolveMany answers on the
    // thread itself.
    constexpr int kPiece = 1024;
    OnRuns(count, ThreadsFor(count, kPiece), [&](int /*t*/, std::int64_t low, std::int64_t high) {
      std::vector<Pattern> P(kPiece);
      std::vector<Answer> answers(kPiece);
      RowFault fault;
      for (std::int64_t start = low; start < high && start < stop_at.load(); start += kPiece) {
        const int piece = static_cast<int>(std::min<std::int64_t>(kPiece, high - start));
        fault = rows.Read(start, piece, P.data());
        // Rows before the unreadable one are still answered, as one of them may have a fault of
        // its own and would then be the first. A piece starting at 2048 with a bad row 2050 has 2
        // good rows.
        const int good = fault.row < 0 ? piece : static_cast<int>(fault.row - start);
        study.SolveMany(P.data(), good, answers.data(), target);
        for (int n = 0; n < good; n++) {
          const Answer& answer = answers[static_cast<std::size_t>(n)];
          if (answer.fault.fault != Fault::None) {
            fault = {start + n, "row " + std::to_string(start + n) + ": " + Describe(answer.fault)};
            break;
          }
          distance[start + n] = answer.distance;
          std::uint32_t* out = text + ((start + n) * width);
          std::copy(answer.moves, answer.moves + answer.distance, out);
          std::fill(out + answer.distance, out + width, 0U);
        }
        if (fault.row >= 0) break;
      }
      if (fault.row < 0) return;
      const std::lock_guard<std::mutex> lock(faulty);
      if (first.row < 0 || fault.row < first.row) first = fault;
      if (fault.row < stop_at.load()) stop_at.store(fault.row);
    });
  }
  if (first.row >= 0) Refuse(first.why);
  return {distances, strings};
}

// Works block by block, so a bad row is found when its block is read: with a fault in row 3000,
// the blocks from 0 and 1024 have been searched by then. No rows means empty buffers and no pass
// of the loop.
std::tuple<py::array_t<std::int32_t>, py::array> PyShape::SearchMany(const PatternRows& rows) {
  const py::ssize_t count = rows.count();
  const Answerer& answerer = Answers();
  py::array_t<std::int32_t> distances(count);
  std::int32_t* distance = distances.mutable_data();
  std::string texts;  // every row's moves, one after another
  constexpr py::ssize_t kBlock = 1024;
  std::vector<Pattern> P(static_cast<std::size_t>(std::min(kBlock, count)));
  std::vector<Answer> answers(P.size());
  const Target target(shape_);
  for (py::ssize_t start = 0; start < count; start += kBlock) {
    const int block = static_cast<int>(std::min(kBlock, count - start));
    if (const RowFault fault = rows.Read(start, block, P.data()); fault.row >= 0) Refuse(fault.why);
    // Several at once, each search on its share of the cores.
    Interruptibly([&](const std::atomic<bool>& stop) {
      return answerer.SolveMany(P.data(), block, answers.data(), target, &stop) < block;
    });
    WriteRows(answers.data(), start, block, distance, texts);
  }
  // The strings are made last, since their width is the longest distance and is known once all
  // rows are answered.
  return {distances, MoveStrings(texts, distance, count)};
}

py::list PyShape::all_shortest(const py::handle& pattern) {
  const Pattern P = PatternArgument(shape_, pattern, "pattern");
  if (!TableFits(shape_)) Refuse("all_shortest needs the shape's table, which does not fit this machine");
  if (const PatternFault fault = FaultBeforeOpening(shape_, P, Target(shape_)); fault.fault != Fault::None)
    Refuse("pattern: " + Describe(fault));
  const Study& study = Table();
  auto found = std::make_unique<ShortestStrings>();
  PatternFault fault;
  {
    const py::gil_scoped_release released;
    fault = study.Shortest(P, *found, Target(shape_));
  }
  if (fault.fault != Fault::None) Refuse("pattern: " + Describe(fault));
  // Built after the GIL is back, as each append makes a Python string. All strings share one
  // length, being shortest answers to the same pattern.
  py::list strings;
  for (int i = 0; i < found->count; i++)
    strings.append(py::str(found->moves[i], static_cast<std::size_t>(found->length)));
  return strings;
}

py::int_ PyShape::count(const py::handle& pattern) {
  const Pattern P = PatternArgument(shape_, pattern, "pattern");
  if (!TableFits(shape_)) Refuse("count needs the shape's table, which does not fit this machine");
  if (const PatternFault fault = FaultBeforeOpening(shape_, P, Target(shape_)); fault.fault != Fault::None)
    Refuse("pattern: " + Describe(fault));
  const Study& study = Table();
  const PathCount paths = Interruptibly([&](const std::atomic<bool>& /*stop*/) { return study.CountShortest(P); });
  // The count goes over as decimal text that Python parses, so no C++ integer type limits it here.
  return py::int_(py::str(CountText(paths)));
}

py::array_t<PatternCell> PyShape::apply(const py::handle& given, const py::handle& pattern) {
  if (!py::isinstance<py::str>(given))
    throw py::type_error("moves: expected a string, not " + std::string(py::str(py::type::of(given).attr("__name__"))));
  const auto text = given.cast<std::string>();
  Pattern P = pattern.is_none() ? Solved(shape_) : PatternArgument(shape_, pattern, "pattern");
  // ApplyMoves is given an int count, so the length is capped before the cast. A longer text is
  // refused by the first half of the test below, before any move is applied.
  const int count = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  if (text.size() > INT_MAX || ApplyMoves(shape_, P, text.data(), count) < count)
    Refuse("moves: " + DescribeMoves(text, shape_));
  py::array_t<PatternCell> out(shape_.pieces);
  for (int i = 0; i < shape_.pieces; i++) out.mutable_at(i) = static_cast<PatternCell>(P[static_cast<std::size_t>(i)]);
  return out;
}

py::array_t<PatternCell> PyShape::random(const py::handle& count_given, const py::handle& level_given,
                                         const py::handle& seed) {
  const std::int64_t count = IntegerArgument(count_given, "count", 0, INT_MAX);
  const bool level = !level_given.is_none();
  // The upper limit of level is known once the table is open, but its type can be checked now, so
  // a wrong type does not cost a build.
  if (level) RequireInteger(level_given, "level");
  const std::uint64_t drawn_from = seed.is_none() ? FreshSeed() : SeedArgument(seed);
  py::array_t<PatternCell> out = PatternArray(count, shape_.pieces);
  auto rows = out.mutable_unchecked<2>();
  // As `solver random` draws: from the table where the answerer is one, or
  // a level is asked for, else from the group the moves generate.
  if (level && !TableFits(shape_)) Refuse("level needs the shape's table, which does not fit this machine");
  // A searched shape's draws need no databases: none are opened for them.
  const bool searched = answerer_ ? answerer_->searches() : WayOf(shape_, choice_, {}) == AnsweredBy::kSearch;
  if (!level && searched) {
    GroupDraws draws(shape_, drawn_from);
    Pattern P{};
    for (std::int64_t n = 0; n < count; n++) {
      draws.Next(P);
      for (int i = 0; i < shape_.pieces; i++) rows(n, i) = static_cast<PatternCell>(P[static_cast<std::size_t>(i)]);
    }
    return out;
  }
  const Study& study = Table();
  // -1 stands for no particular level, so patterns of all levels are drawn.
  const int from = level ? static_cast<int>(IntegerArgument(level_given, "level", 0, study.levels())) : -1;
  constexpr std::int64_t kFew = 16;
  Draws draws(study, from, drawn_from, count > kFew, static_cast<std::uint64_t>(count));
  // Declared after the array, so it is destroyed first: if something throws below, the GIL is back
  // before the array is let go.
  const py::gil_scoped_release released;
  // The patterns alone, a block at a time on every core, as solver random
  // draws them.
  constexpr std::int64_t kBlock = std::int64_t{1} << 15;
  // Holds one block at most: 100000 patterns pass through it as three blocks of 32768 and one of
  // 1696.
  std::vector<Pattern> drawn(static_cast<std::size_t>(std::min(count, kBlock)));
  for (std::int64_t n = 0; n < count; n += kBlock) {
    const int block = static_cast<int>(std::min(kBlock, count - n));
    draws.NextMany(block, drawn.data(), nullptr);
    for (int j = 0; j < block; j++)
      for (int i = 0; i < shape_.pieces; i++)
        rows(n + j, i) = static_cast<PatternCell>(drawn[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
  }
  return out;
}

py::array_t<PatternCell> PyShape::list(const py::handle& level_given) {
  const bool level = !level_given.is_none();
  if (level) RequireInteger(level_given, "level");
  const Study& study = Table();
  const int at = level ? static_cast<int>(IntegerArgument(level_given, "level", 0, study.levels())) : -1;
  // The array is sized from the table's own counts, which must agree with the number of patterns
  // the walk below visits.
  const std::int64_t patterns = level ? study.level_size(at) : study.reachable();
  const int width = shape_.pieces;
  py::array_t<PatternCell> out = PatternArray(patterns, width);
  PatternCell* row = out.mutable_data();
  const PatternCell* end = row + patterns * width;
  const py::gil_scoped_release released;
  // Each pattern is written straight behind the last, and the callback returns false once the
  // array is full. For 3 patterns of 12 pieces the end is 36 cells on, so it returns true after 12
  // and 24 and false after 36.
  study.EachPattern(at, [&](const Pattern& P, int /*changed*/, const Answer& /*answer*/) {
    std::transform(P.begin(), P.begin() + width, row, [](int v) { return static_cast<PatternCell>(v); });
    row += width;
    return row < end;
  });
  return out;
}

// Gives pieces and window only; the table file, cache and progress settings do not show.
std::string PyShape::repr() const {
  return "solver.Shape(pieces=" + std::to_string(shape_.pieces) + ", window=" + std::to_string(shape_.window) + ")";
}

}  // namespace solver::python
