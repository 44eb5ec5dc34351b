#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <utility>

// Long work without the GIL, and stopped by Ctrl-C: the work runs on a thread
// of its own while the caller's thread waits with the GIL released, waking
// every 50 ms to let Python see its signals. A KeyboardInterrupt (or any
// error a signal handler raises) sets the stop that the work watches, waits
// for it to end, and is raised.

namespace solver::python {

// solver.BuildStopped, made as the module is imported: a progress callback
// raises it to stop a build, and the call that started the build raises it
// in turn.
inline PyObject*& BuildStoppedType() {
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, as the module is imported
  static PyObject* type = nullptr;
  return type;
}

template <class Work>
auto Interruptibly(Work&& work) {
  std::atomic<bool> stop{false};
  auto done = std::async(std::launch::async, [&] { return work(stop); });
  for (;;) {
    {
      const pybind11::gil_scoped_release released;
      if (done.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) break;
    }
    if (PyErr_CheckSignals() != 0) {
      stop.store(true);
      {
        const pybind11::gil_scoped_release released;
        done.wait();
      }
      throw pybind11::error_already_set();
    }
  }
  return done.get();
}

}  // namespace solver::python
