#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "pattern/shape.h"
#include "serve/listen.h"
#include "study/study.h"

namespace solver {

// What the server is to do: where it listens (and those words as given, for
// a message), the shape it answers, and where its table file is.
struct ServeOptions {
  ListenAddress address{"127.0.0.1", "8080"};
  std::string where = "127.0.0.1:8080";
  Shape shape = kClassic;
  TableChoice tables;
  // A shape whose table does not fit is answered by search: each stopped
  // after this many seconds, a 503.
  int search_seconds = 10;
  // Called as the table's build goes on, and once it is ready (built or
  // read): a progress line's.
  OnBuildStep on_step;
  std::function<void()> on_ready;
};

// The page and its JSON API over HTTP, until SIGINT, SIGTERM or SIGHUP;
// "listening on ..." on out once it is, its faults on err. Returns the exit
// status: 0 after a signal, 1 when it cannot listen or start.
int Serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace solver
