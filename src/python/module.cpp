#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "python/shape.h"

// `import solver`: the study layer for Python scripts, its arrays NumPy's.

namespace py = pybind11;
using solver::python::PyShape;

PYBIND11_MODULE(solver, module) {
  module.doc() =
      "The puzzle of numbered pieces in a row, where move m reverses the window of W pieces from position m: "
      "shortest answers from the table of every pattern's distance, or past it by search.";
  module.attr("__version__") = SOLVER_VERSION;
  py::class_<PyShape>(module, "Shape", "A shape of the puzzle: N pieces in a row, moves reversing W of them.")
      .def(py::init<int, int, std::optional<std::string>, bool, py::object>(), py::arg("pieces") = 12,
           py::arg("window") = 6, py::arg("tables") = py::none(), py::arg("cache") = true,
           py::arg("progress") = py::none(),
           "pieces 4 to 32, window 2 to pieces - 1. tables names the table file (else the cache's, as the command "
           "line's); cache=False keeps tables in memory. progress(level, done, chunks), if given, is called as a "
           "table or a search's databases are built. Nothing is built until an answer needs it.")
      .def_property_readonly("pieces", &PyShape::pieces, "How many pieces.")
      .def_property_readonly("window", &PyShape::window, "How many pieces a move reverses.")
      .def_property_readonly("moves", &PyShape::moves, "How many moves: pieces - window.")
      .def_property_readonly("reachable", &PyShape::reachable,
                             "How many patterns the moves reach, exactly, from the group they generate.")
      .def_property_readonly("gods_number", &PyShape::gods_number,
                             "The distance of the farthest pattern (the table's deepest level).")
      .def("levels", &PyShape::levels, "The number of patterns at each distance, as an int64 array.")
      .def("solve", &PyShape::solve, py::arg("pattern"),
           "(distance, moves) of a pattern: a shortest move string, as `solver solve` gives it.")
      .def("solve_many", &PyShape::solve_many, py::arg("patterns"),
           "(distances, moves) for an (n, pieces) integer array of patterns: an int32 array and a list of strings.")
      .def("solve_to", &PyShape::solve_to, py::arg("pattern"), py::arg("target"),
           "(distance, moves) from pattern to target.")
      .def("all_shortest", &PyShape::all_shortest, py::arg("pattern"),
           "Every shortest move string of a pattern, in ascending order (at most 1264).")
      .def("count", &PyShape::count, py::arg("pattern"), "How many shortest move strings a pattern has.")
      .def("apply", &PyShape::apply, py::arg("moves"), py::arg("pattern") = py::none(),
           "The pattern the moves lead to from pattern (the solved one unless given), as an int array.")
      .def("random", &PyShape::random, py::arg("count"), py::arg("level") = py::none(), py::arg("seed") = py::none(),
           "A (count, pieces) array of patterns drawn uniformly from those the moves reach, or from those level "
           "moves from solved; a seed gives the patterns `solver random --seed` gives.")
      .def("list", &PyShape::list, py::arg("level") = py::none(),
           "Every pattern, or those level moves from solved, as a (n, pieces) uint8 array in `solver list` order.")
      .def("__repr__", &PyShape::repr);
}
