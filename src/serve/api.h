#pragma once

#include <string>
#include <utility>
#include <vector>

#include "study/answerer.h"

// The JSON API, apart from HTTP: a path under /api/ and its query parameters
// give a status and a JSON body, computed by the study operations and with
// the command line's words for every fault.

namespace solver {

struct Reply {
  int status = 0;
  std::string body;
};

// A query parameter: its key and value as decoded, and the value as the
// query sent it, which the words of a fault quote.
struct Parameter {
  std::string key;
  std::string value;
  std::string sent;
};
using Parameters = std::vector<Parameter>;

// At most this many patterns from one /api/random.
constexpr int kMostDrawn = 1000;

// What a server answers from: the answerer of its shape.
struct Served {
  const Answerer* answerer = nullptr;
  Shape shape() const { return answerer->shape(); }
  bool searches() const { return answerer->searches(); }
  const Study* study() const { return answerer->searches() ? nullptr : &answerer->table(); }
};

// Whether the request may take long: a search's. Such a request is answered
// off the HTTP library's threads, with a stop.
bool Searches(const Served& served, const std::string& path, const Parameters& parameters);

// What a request is asked for: its answer; or, for a search's, only
// whether it is well formed, or its answer only where it is near.
enum class Asking {
  kAnswer,
  kCheck,  // a status of 0 where the request is well formed, else its fault's reply
  kNear,   // a status of 0 where the answer would take a search of more than a few moves
};

// path is the whole path, "/api/solve" and the like; an unknown one is 404.
// A search is stopped when *stop is set (at its time limit, of
// limit_seconds, or as the server stops): a 503.
Reply Api(const Served& served, const std::string& path, const Parameters& parameters,
          const std::atomic<bool>* stop = nullptr, int limit_seconds = 0, Asking asking = Asking::kAnswer);

// {"error": what}
std::string ErrorBody(const std::string& what);

}  // namespace solver
