/*
 * Binds the C++ shape class to Python as `solver.Shape`, with its keyword names, defaults and help
 * texts, and adds the module's version, its exception and one attribute made on demand. Importing
 * runs the body below once, and the exception type has to be stored then, because the build code
 * compares a callback's error with it and raises it later. Calls on a Shape go straight to
 * PyShape's methods, which check the arguments themselves. Importing the module or making a Shape
 * opens no table.
 */
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "python/interrupt.h"
#include "python/shape.h"
#include "study/study.h"

// `import solver`: the study layer for Python scripts, its arrays NumPy's.

namespace py = pybind11;
using solver::python::PyShape;

// The first name becomes part of the init function Python looks up, so it must match the file name
// of the built extension.
PYBIND11_MODULE(solver, module) {
  module.doc() =
      "The puzzle of numbered pieces in a row, where move m reverses the window of W pieces from position m: "
      "shortest answers from the table of every pattern's distance, or past it by search.";
  // SOLVER_VERSION has to be a string or a macro that the build defines; without it this line does
  // not compile.
  module.attr("__version__") = SOLVER_VERSION;
  // Never thrown out of the module's C++: a build stopped is told as a
  // failure, which the shape raises as this.
  solver::python::BuildStoppedType() =
      py::exception<solver::BuildStopped>(module, "BuildStopped", PyExc_Exception).release().ptr();
  // The exception type is created with a name and a base class but no help text, so the text is
  // set on the finished type.
  module.attr("BuildStopped").attr("__doc__") =
      "Raised by a progress callback, stops the build: the call that started it raises BuildStopped in turn, "
      "and no table file is left.";
  // Made when first asked for, so that importing the module and answering a
  // list leave NumPy unloaded: its import takes longer than a first answer.
  module.def("__getattr__", [](const std::string& name) -> py::object {
    // Python calls a module's `__getattr__` when the ordinary lookup has failed. The dtype is not
    // stored on the module, so each access comes through here again.
    if (name == "pattern_dtype") return py::dtype::of<solver::python::PatternCell>();
    throw py::attribute_error("module 'solver' has no attribute '" + name + "'");
  });
  // Most parameters are bound as bare handles, so that pybind11 converts nothing and a wrong type
  // or range reaches PyShape's own checks, with their wording. The exceptions are cache and fast,
  // which pybind11 turns into bool. Properties can be costly too: gods_number needs the table,
  // which may have to be built, while reachable is worked out from the moves alone.
  py::class_<PyShape>(module, "Shape", "A shape of the puzzle: N pieces in a row, moves reversing W of them.")
      .def(py::init<const py::handle&, const py::handle&, const py::handle&, bool, py::object>(),
           py::arg("pieces") = 12, py::arg("window") = 6, py::arg("tables") = py::none(), py::arg("cache") = true,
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
      .def("solve", &PyShape::solve, py::arg("pattern"), py::arg("fast") = false,
           "(distance, moves) of a pattern: a shortest move string, as `solver solve` gives it; with fast=True, "
           "(length, moves, bound): a short answer at once, as `solver solve --fast` gives it, and the fewest moves "
           "that any string can have, as proven.")
      .def("solve_many", &PyShape::solve_many, py::arg("patterns"),
           "(distances, moves) for an (n, pieces) integer array of patterns: an int32 array, and the move strings as "
           "one array of fixed-width strings (dtype <U, as wide as the longest).")
      .def("solve_to", &PyShape::solve_to, py::arg("pattern"), py::arg("target"),
           "(distance, moves) from pattern to target.")
      .def("all_shortest", &PyShape::all_shortest, py::arg("pattern"),
           "Every shortest move string of a pattern, in ascending order (at most 1264).")
      .def("count", &PyShape::count, py::arg("pattern"), "How many shortest move strings a pattern has.")
      .def("apply", &PyShape::apply, py::arg("moves"), py::arg("pattern") = py::none(),
           "The pattern the moves lead to from pattern (the solved one unless given), as a uint8 array.")
      .def("random", &PyShape::random, py::arg("count"), py::arg("level") = py::none(), py::arg("seed") = py::none(),
           "A (count, pieces) array of patterns drawn uniformly from those the moves reach, or from those level "
           "moves from solved; a seed gives the patterns `solver random --seed` gives.")
      .def("list", &PyShape::list, py::arg("level") = py::none(),
           "Every pattern, or those level moves from solved, as a (n, pieces) uint8 array in `solver list` order.")
      .def("__repr__", &PyShape::repr);
}
