#pragma once

#include <string>
#include <utility>
#include <vector>

#include "study/study.h"

// The JSON API, apart from HTTP: a path under /api/ and its query parameters
// give a status and a JSON body, computed by the study operations and with
// the command line's words for every fault.

namespace solver {

struct Reply {
  int status;
  std::string body;
};

using Parameters = std::vector<std::pair<std::string, std::string>>;

// At most this many patterns from one /api/random.
constexpr int kMostDrawn = 1000;

// path is the whole path, "/api/solve" and the like; an unknown one is 404.
Reply Api(const Study& study, const std::string& path, const Parameters& parameters);

// {"error": what}
std::string ErrorBody(const std::string& what);

}  // namespace solver
