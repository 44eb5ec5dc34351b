#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "python/arguments.h"
#include "study/answerer.h"

// solver.Shape: one shape's answers, from its table or by search, through
// the answerer `solver solve` opens (study/answerer.h), opened on first use.

namespace solver::python {

namespace py = pybind11;

class PyShape {
 public:
  PyShape(const py::handle& pieces, const py::handle& window, const py::handle& tables, bool cache,
          py::object progress);

  int pieces() const { return shape_.pieces; }
  int window() const { return shape_.window; }
  int moves() const { return shape_.moves(); }
  py::int_ reachable() const;
  int gods_number();
  py::array_t<std::int64_t> levels();

  // (distance, moves); with fast, (length, moves, bound): a short answer at
  // once and the fewest moves proven (Answerer::SolveFast).
  py::tuple solve(const py::handle& pattern, bool fast);
  std::tuple<py::array_t<std::int32_t>, py::array> solve_many(const py::handle& patterns);
  std::tuple<int, std::string> solve_to(const py::handle& pattern, const py::handle& target);
  py::list all_shortest(const py::handle& pattern);
  py::int_ count(const py::handle& pattern);
  py::array_t<PatternCell> apply(const py::handle& given, const py::handle& pattern);
  py::array_t<PatternCell> random(const py::handle& count, const py::handle& level, const py::handle& seed);
  py::array_t<PatternCell> list(const py::handle& level);
  std::string repr() const;

 private:
  // The answerer, opened by the rule on first use; the table, for what only
  // it answers: the answerer's where it is one, else opened for it. A
  // MemoryError where the table does not fit, an OSError where a file fails.
  const Answerer& Answers();
  const Study& Table();
  const Answerer& Opened(std::unique_ptr<Answerer>& into, const AnswerNeeds& needs);
  OnBuildStep Progress(const std::atomic<bool>& stop) const;
  std::unique_lock<std::mutex> Starting();
  std::tuple<int, std::string> Answered(const Pattern& P, const Target& target);
  std::tuple<int, std::string, int> AnsweredFast(const Pattern& P, const Target& target);
  std::tuple<py::array_t<std::int32_t>, py::array> SearchMany(const PatternRows& rows);

  Shape shape_{};
  TableChoice choice_;
  py::object progress_;
  std::mutex starting_;
  std::unique_ptr<Answerer> answerer_;
  std::unique_ptr<Answerer> table_;  // where the answerer searches and the table is asked for
};

}  // namespace solver::python
