#include "serve/api.h"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <random>

#include "study/random.h"
#include "text/number.h"
#include "text/tokens.h"
#include "text/words.h"

namespace solver {

namespace {

using Json = nlohmann::ordered_json;

// A fault of the request: 400 with its words.
struct BadRequest {
  std::string what;
};

// Every text in a reply is ASCII (faults quote other bytes as \xNN); a byte
// that is not would become U+FFFD rather than fail the reply.
std::string Text(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

const Parameter* Find(const Parameters& parameters, const char* name) {
  const auto found = std::find_if(parameters.begin(), parameters.end(),
                                  [&](const Parameter& parameter) { return parameter.key == name; });
  return found == parameters.end() ? nullptr : &*found;
}

// The value as it was sent, quoted.
std::string Sent(const Parameter& parameter) {
  return Quoted(parameter.sent.empty() ? parameter.value : parameter.sent);
}

// Every parameter is one the path takes, and is given once.
void CheckNames(const Parameters& parameters, std::initializer_list<const char*> known) {
  for (std::size_t i = 0; i < parameters.size(); i++) {
    const std::string& key = parameters[i].key;
    if (std::none_of(known.begin(), known.end(), [&](const char* name) { return key == name; }))
      throw BadRequest{"unknown parameter " + Quoted(key)};
    for (std::size_t j = 0; j < i; j++)
      if (parameters[j].key == key) throw BadRequest{key + " given twice"};
  }
}

Json PatternJson(const Pattern& P, Shape shape) { return Json(std::vector<int>(P.begin(), P.begin() + shape.pieces)); }

// A parameter that must be a pattern of the shape; fallback when it is
// absent, or a fault when there is none.
Pattern PatternParameter(Shape shape, const Parameters& parameters, const char* name, const Pattern* fallback) {
  const Parameter* given = Find(parameters, name);
  if (!given) {
    if (fallback) return *fallback;
    throw BadRequest{std::string(name) + " is missing"};
  }
  Pattern P{};
  std::string fault;
  if (!ReadPatternList(given->value, P, fault, shape.pieces)) throw BadRequest{std::string(name) + ": " + fault};
  const PatternFault pattern_fault = FindFault(shape, P.data());
  if (pattern_fault.fault != Fault::None) throw BadRequest{std::string(name) + ": " + Describe(pattern_fault)};
  return P;
}

bool FlagParameter(const Parameters& parameters, const char* name) {
  const Parameter* given = Find(parameters, name);
  if (!given || given->value == "0" || given->value == "false") return false;
  if (given->value == "1" || given->value == "true" || given->value.empty()) return true;
  throw BadRequest{std::string(name) + " must be 0 or 1, not " + Sent(*given)};
}

// A number from low to high, or fallback when absent.
int NumberParameter(const Parameters& parameters, const char* name, int low, int high, int fallback) {
  const Parameter* given = Find(parameters, name);
  if (!given) return fallback;
  int value = 0;
  NumberItem item;
  if (ArgumentNumber(given->value.c_str(), value, item) != Item::Number || value < low || value > high)
    throw BadRequest{std::string(name) + " must be a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not " + Sent(*given)};
  return value;
}

// The shape of pieces and window, the classic one unless given.
Shape ShapeParameter(const Parameters& parameters) {
  Shape shape = kClassic;
  shape.pieces = NumberParameter(parameters, "pieces", kFewestPieces, kMostPieces, kClassic.pieces);
  // The window is 6 unless given, as on the command line.
  shape.window = NumberParameter(parameters, "window", 2, shape.pieces - 1, kClassic.window);
  if (!ShapeFault(shape).empty())
    throw BadRequest{"pieces=" + std::to_string(shape.pieces) + " needs window, a number from 2 to " +
                     std::to_string(shape.pieces - 1) + " (6 is too wide)"};
  return shape;
}

// The shape of the request, which must be the one the server holds the
// tables of.
Shape ServedShape(const Study& study, const Parameters& parameters) {
  const Shape shape = ShapeParameter(parameters);
  if (shape != study.shape())
    throw BadRequest{"this server answers " + ShapeText(study.shape()) + ", not " + ShapeText(shape) +
                     " (solver serve --pieces " + std::to_string(shape.pieces) + " --window " +
                     std::to_string(shape.window) + " answers those)"};
  return shape;
}

Json Solve(const Study& study, const Parameters& parameters) {
  const Shape shape = ServedShape(study, parameters);
  const Pattern P = PatternParameter(shape, parameters, "pattern", nullptr);
  Target target(shape);
  if (Find(parameters, "to")) Target::Make(shape, PatternParameter(shape, parameters, "to", nullptr), target);
  Json reply;
  reply["pattern"] = PatternJson(P, shape);
  if (!FlagParameter(parameters, "all")) {
    const Answer answer = study.Solve(P, target);
    if (answer.fault.fault != Fault::None) throw BadRequest{"pattern: " + Describe(answer.fault)};
    reply["distance"] = answer.distance;
    reply["moves"] = std::string(answer.moves, static_cast<std::size_t>(answer.distance));
    return reply;
  }
  static thread_local ShortestStrings found;  // 160 KB, off the stack of the server's threads
  const PatternFault fault = study.Shortest(P, found, target);
  if (fault.fault != Fault::None) throw BadRequest{"pattern: " + Describe(fault)};
  reply["distance"] = found.length;
  reply["count"] = found.count;
  // Another shape than the classic one can have more strings than a reply
  // holds: the first ones, and a word that there are more.
  if (found.more) reply["more"] = true;
  Json solutions = Json::array();
  for (int i = 0; i < found.count; i++)
    solutions.push_back(std::string(found.moves[i], static_cast<std::size_t>(found.length)));
  reply["solutions"] = solutions;
  return reply;
}

// Needs no tables, so it makes the moves of any shape.
Json Apply(const Parameters& parameters) {
  const Shape shape = ShapeParameter(parameters);
  const Pattern solved = Solved(shape);
  Pattern P = PatternParameter(shape, parameters, "pattern", &solved);
  const Parameter* given = Find(parameters, "moves");
  const std::string moves = given ? given->value : "";
  const bool steps = FlagParameter(parameters, "steps");
  std::vector<Pattern> way(moves.size());
  if (ApplyMoves(shape, P, moves.data(), static_cast<int>(moves.size()), way.data()) >= 0)
    throw BadRequest{"moves: " + DescribeMoves(moves, shape)};
  Json reply;
  reply["pattern"] = PatternJson(P, shape);
  if (steps) {
    Json list = Json::array();
    for (std::size_t i = 0; i < moves.size(); i++)
      list.push_back(Json{{"move", MoveOfChar(shape, moves[i])}, {"pattern", PatternJson(way[i], shape)}});
    reply["steps"] = list;
  }
  return reply;
}

Json Random(const Study& study, const Parameters& parameters) {
  const Shape shape = ServedShape(study, parameters);
  const int level = NumberParameter(parameters, "level", 0, study.levels(), -1);
  const int count = NumberParameter(parameters, "count", 1, kMostDrawn, 1);
  std::uint64_t seed = 0;
  if (const Parameter* given = Find(parameters, "seed")) {
    if (!ArgumentUnsigned(given->value.c_str(), seed))
      throw BadRequest{"seed must be a number from 0 to 18446744073709551615, not " + Sent(*given)};
  } else {
    std::random_device device;
    seed = (std::uint64_t{device()} << 32) | device();
  }
  // A few draws: no index of the level, so that no request scans the tables.
  Draws draws(study, level, seed, false);
  Json list = Json::array();
  Pattern P{};
  Answer answer{};
  for (int i = 0; i < count; i++) {
    draws.Next(P, answer);
    list.push_back(Json{{"pattern", PatternJson(P, shape)},
                        {"distance", answer.distance},
                        {"moves", std::string(answer.moves, static_cast<std::size_t>(answer.distance))}});
  }
  return Json{{"patterns", list}};
}

Json Levels(const Study& study, const Parameters& parameters) {
  ServedShape(study, parameters);
  Json sizes = Json::array();
  for (int d = 0; d <= study.levels(); d++) sizes.push_back(study.level_size(d));
  return Json{{"levels", sizes}};
}

}  // namespace

std::string ErrorBody(const std::string& what) { return Text(Json{{"error", what}}); }

Reply Api(const Study& study, const std::string& path, const Parameters& parameters) {
  try {
    if (path == "/api/solve") {
      CheckNames(parameters, {"pattern", "to", "all", "pieces", "window"});
      return {200, Text(Solve(study, parameters))};
    }
    if (path == "/api/apply") {
      CheckNames(parameters, {"pattern", "moves", "steps", "pieces", "window"});
      return {200, Text(Apply(parameters))};
    }
    if (path == "/api/random") {
      CheckNames(parameters, {"level", "count", "seed", "pieces", "window"});
      return {200, Text(Random(study, parameters))};
    }
    if (path == "/api/levels") {
      CheckNames(parameters, {"pieces", "window"});
      return {200, Text(Levels(study, parameters))};
    }
  } catch (const BadRequest& bad) {
    return {400, ErrorBody(bad.what)};
  }
  return {404, ErrorBody("no such path: " + Quoted(path))};
}

}  // namespace solver
