#include "serve/api.h"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "study/random.h"
#include "text/number.h"
#include "text/tokens.h"
#include "text/words.h"

namespace solver {

namespace {

using Json = nlohmann::ordered_json;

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

// Every parameter is one the path takes, and is given once. A fault of the
// request is a 400 with its words.
Outcome CheckNames(const Parameters& parameters, std::initializer_list<const char*> known) {
  for (std::size_t i = 0; i < parameters.size(); i++) {
    const std::string& key = parameters[i].key;
    if (std::none_of(known.begin(), known.end(), [&](const char* name) { return key == name; }))
      return Failure{"unknown parameter " + Quoted(key)};
    for (std::size_t j = 0; j < i; j++)
      if (parameters[j].key == key) return Failure{key + " given twice"};
  }
  return Done{};
}

Json PatternJson(const Pattern& P, Shape shape) { return Json(std::vector<int>(P.begin(), P.begin() + shape.pieces)); }

// A parameter that must be a pattern of the shape; fallback when it is
// absent, or a fault when there is none.
Result<Pattern> PatternParameter(Shape shape, const Parameters& parameters, const char* name, const Pattern* fallback) {
  const Parameter* given = Find(parameters, name);
  if (!given) {
    if (fallback) return *fallback;
    return Failure{std::string(name) + " is missing"};
  }
  Result<Pattern> P = ReadPatternList(given->value, shape.pieces);
  if (!P) return Failure{std::string(name) + ": " + P.why()};
  const PatternFault fault = FindFault(shape, P->data());
  if (fault.fault != Fault::None) return Failure{std::string(name) + ": " + Describe(fault)};
  return P;
}

// A flag: 1, true or nothing for set, 0 or false for not; fallback when
// absent.
Result<bool> FlagParameter(const Parameters& parameters, const char* name, bool fallback = false) {
  const Parameter* given = Find(parameters, name);
  if (!given) return fallback;
  if (given->value == "0" || given->value == "false") return false;
  if (given->value == "1" || given->value == "true" || given->value.empty()) return true;
  return Failure{std::string(name) + " must be 0 or 1, not " + Sent(*given)};
}

// A number from low to high, or fallback when absent.
Result<int> NumberParameter(const Parameters& parameters, const char* name, int low, int high, int fallback) {
  const Parameter* given = Find(parameters, name);
  if (!given) return fallback;
  int value = 0;
  NumberItem item;
  if (ArgumentNumber(given->value.c_str(), value, item) != Item::Number || value < low || value > high)
    return Failure{std::string(name) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
                   ", not " + Sent(*given)};
  return value;
}

// The shape of pieces and window: the served one when neither is given, as
// a server answers one shape; a window left out is 6, as on the command
// line.
Result<Shape> ShapeParameter(const Parameters& parameters, Shape served) {
  const bool pieces_given = Find(parameters, "pieces") != nullptr;
  const bool window_given = Find(parameters, "window") != nullptr;
  const Result<int> pieces = NumberParameter(parameters, "pieces", kFewestPieces, kMostPieces, served.pieces);
  if (!pieces) return pieces.failure();
  const int window_unless_given = pieces_given ? kClassic.window : served.window;
  const Result<int> window = NumberParameter(parameters, "window", 2, *pieces - 1, window_unless_given);
  if (!window) return window.failure();
  const Shape shape = {*pieces, *window};
  // Both are within their ranges, a window given included.
  if (FindShapeFault(shape.pieces, shape.window, window_given || !pieces_given) != ShapeFault::kNone)
    return Failure{"pieces=" + std::to_string(shape.pieces) + " needs window, " + WindowNeededText(shape.pieces)};
  return shape;
}

// What a handler is asked: by whom it is answered, the parameters, and
// for a search its stop, which it tells was used.
struct Asked {
  const Served& served;
  const Parameters& parameters;
  const std::atomic<bool>* stop = nullptr;
  bool& stopped;
  Asking asking = Asking::kAnswer;
};

// A search near enough to answer at once, on the HTTP library's thread: a
// solved pattern, or one a few moves out. Searches that shallow run on
// the calling thread alone, in well under a millisecond.
constexpr int kNearMoves = 5;

// Why a served shape without a table cannot answer what is asked.
Failure NeedsTable(const std::string& what) {
  return Failure{what + " the shape's table, which does not fit this machine"};
}

// The shape of the request, which must be the one the server answers.
Result<Shape> ServedShape(const Served& served, const Parameters& parameters) {
  Result<Shape> shape = ShapeParameter(parameters, served.shape());
  if (shape && *shape != served.shape())
    return Failure{"this server answers " + ShapeText(served.shape()) + ", not " + ShapeText(*shape) +
                   " (solver serve --pieces " + std::to_string(shape->pieces) + " --window " +
                   std::to_string(shape->window) + " answers those)"};
  return shape;
}

Json ShortestJson(const ShortestStrings& found) {
  Json reply;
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

// /api/solve of a shape answered by search: the pattern checked, then
// answered as asked (the answer's fields added to reply).
Result<Json> SolveBySearch(const Asked& asked, const Pattern& P, const Target& target, bool fast, Json& reply) {
  // Refused before it is queued, and before anything is searched.
  if (const PatternFault fault = FaultBeforeOpening(target.shape(), P, target); fault.fault != Fault::None)
    return Failure{"pattern: " + Describe(fault)};
  if (asked.asking == Asking::kCheck) return reply;
  Answer answer;
  int bound = 0;
  if (asked.asking == Asking::kNear) {
    // A fast answer is never near: it is the one every face gives.
    asked.stopped = fast || !asked.served.answerer->SolveNear(P, target, kNearMoves, answer);
  } else if (fast) {
    const FastAnswer found = asked.served.answerer->SolveFast(P, target, asked.stop, asked.stopped);
    answer = found.answer;
    bound = found.bound;
  } else {
    answer = asked.served.answerer->Solve(P, target, asked.stop, asked.stopped);
  }
  if (asked.stopped) return Failure{"stopped"};
  if (answer.fault.fault != Fault::None) return Failure{"pattern: " + Describe(answer.fault)};
  reply["distance"] = answer.distance;
  reply["moves"] = std::string(answer.moves, static_cast<std::size_t>(answer.distance));
  if (fast) reply["bound"] = bound;
  return reply;
}

Result<Json> Solve(const Asked& asked) {
  const Parameters& parameters = asked.parameters;
  const Result<Shape> shape = ServedShape(asked.served, parameters);
  if (!shape) return shape.failure();
  const Result<Pattern> P = PatternParameter(*shape, parameters, "pattern", nullptr);
  if (!P) return P.failure();
  Target target(*shape);
  if (Find(parameters, "to")) {
    const Result<Pattern> T = PatternParameter(*shape, parameters, "to", nullptr);
    if (!T) return T.failure();
    // A pattern that has passed the check is a target.
    (void)Target::Make(*shape, *T, target);
  }
  const Result<bool> all = FlagParameter(parameters, "all");
  if (!all) return all.failure();
  if (*all && asked.served.searches()) return NeedsTable("all needs");
  // A short answer at once, and the fewest moves proven: "bound".
  const Result<bool> fast = FlagParameter(parameters, "fast");
  if (!fast) return fast.failure();
  if (*all && *fast) return Failure{"all and fast exclude each other"};
  Json reply;
  reply["pattern"] = PatternJson(*P, *shape);
  if (asked.served.searches()) return SolveBySearch(asked, *P, target, *fast, reply);
  const Study& study = *asked.served.study();
  if (!*all) {
    const Answer answer = study.Solve(*P, target);
    if (answer.fault.fault != Fault::None) return Failure{"pattern: " + Describe(answer.fault)};
    reply["distance"] = answer.distance;
    reply["moves"] = std::string(answer.moves, static_cast<std::size_t>(answer.distance));
    if (*fast) reply["bound"] = answer.distance;  // the table's answer is shortest
    return reply;
  }
  static thread_local ShortestStrings found;  // 160 KB, off the stack of the server's threads
  const PatternFault fault = study.Shortest(*P, found, target);
  if (fault.fault != Fault::None) return Failure{"pattern: " + Describe(fault)};
  reply.update(ShortestJson(found));
  return reply;
}

// Needs no tables, so it makes the moves of any shape, the served one
// unless named.
Result<Json> Apply(const Parameters& parameters, Shape served) {
  const Result<Shape> shape = ShapeParameter(parameters, served);
  if (!shape) return shape.failure();
  const Pattern solved = Solved(*shape);
  Result<Pattern> P = PatternParameter(*shape, parameters, "pattern", &solved);
  if (!P) return P.failure();
  const Parameter* given = Find(parameters, "moves");
  const std::string moves = given ? given->value : "";
  const Result<bool> steps = FlagParameter(parameters, "steps");
  if (!steps) return steps.failure();
  std::vector<Pattern> way(moves.size());
  const int count = static_cast<int>(moves.size());
  if (ApplyMoves(*shape, *P, moves.data(), count, way.data()) < count)
    return Failure{"moves: " + DescribeMoves(moves, *shape)};
  Json reply;
  reply["pattern"] = PatternJson(*P, *shape);
  if (*steps) {
    Json list = Json::array();
    for (std::size_t i = 0; i < moves.size(); i++)
      list.push_back(Json{{"move", MoveOfChar(*shape, moves[i])}, {"pattern", PatternJson(way[i], *shape)}});
    reply["steps"] = list;
  }
  return reply;
}

Result<std::uint64_t> SeedParameter(const Parameters& parameters) {
  const Parameter* given = Find(parameters, "seed");
  if (!given) return FreshSeed();
  std::uint64_t seed = 0;
  if (!ArgumentUnsigned(given->value.c_str(), seed))
    return Failure{"seed must be a number from 0 to 18446744073709551615, not " + Sent(*given)};
  return seed;
}

// A pattern drawn, with its answer unless answer is null.
Json DrawnJson(const Pattern& P, Shape shape, const Answer* answer) {
  Json drawn{{"pattern", PatternJson(P, shape)}};
  if (!answer) return drawn;
  drawn["distance"] = answer->distance;
  drawn["moves"] = std::string(answer->moves, static_cast<std::size_t>(answer->distance));
  return drawn;
}

// Patterns drawn from the group the moves generate, as `solver random`
// draws them for such a shape, each answered by search unless answers=0.
Result<Json> RandomBySearch(const Asked& asked, Shape shape, int count, std::uint64_t seed, bool answers) {
  GroupDraws draws(shape, seed);
  Json list = Json::array();
  Pattern P{};
  for (int i = 0; i < count; i++) {
    draws.Next(P);
    if (!answers) {
      list.push_back(DrawnJson(P, shape, nullptr));
      continue;
    }
    const Answer answer = asked.served.answerer->Solve(P, Target(shape), asked.stop, asked.stopped);
    if (asked.stopped) return Failure{"stopped"};
    list.push_back(DrawnJson(P, shape, &answer));
  }
  return Json{{"patterns", list}};
}

Result<Json> Random(const Asked& asked) {
  const Parameters& parameters = asked.parameters;
  const Result<Shape> shape = ServedShape(asked.served, parameters);
  if (!shape) return shape.failure();
  const Study* study = asked.served.study();
  if (!study && Find(parameters, "level")) return NeedsTable("level needs");
  const Result<int> level = study ? NumberParameter(parameters, "level", 0, study->levels(), -1) : Result<int>(-1);
  if (!level) return level.failure();
  const Result<int> count = NumberParameter(parameters, "count", 1, kMostDrawn, 1);
  if (!count) return count.failure();
  const Result<std::uint64_t> seed = SeedParameter(parameters);
  if (!seed) return seed.failure();
  const Result<bool> answers = FlagParameter(parameters, "answers", true);
  if (!answers) return answers.failure();
  if (!study && asked.asking != Asking::kAnswer) {
    // Never near: a pattern drawn is as far as any.
    asked.stopped = asked.asking == Asking::kNear;
    return Json{};
  }
  if (!study) return RandomBySearch(asked, *shape, *count, *seed, *answers);
  // A few draws: no index of the level, so that no request scans the tables,
  // and no more answered than asked for.
  Draws draws(*study, *level, *seed, false, static_cast<std::uint64_t>(*count));
  Json list = Json::array();
  Pattern P{};
  Answer answer{};
  for (int i = 0; i < *count; i++) {
    draws.Next(P, answer);
    list.push_back(DrawnJson(P, *shape, *answers ? &answer : nullptr));
  }
  return Json{{"patterns", list}};
}

Result<Json> Levels(const Asked& asked) {
  const Result<Shape> shape = ServedShape(asked.served, asked.parameters);
  if (!shape) return shape.failure();
  if (asked.served.searches()) return NeedsTable("levels need");
  const Study& study = *asked.served.study();
  Json sizes = Json::array();
  for (int d = 0; d <= study.levels(); d++) sizes.push_back(study.level_size(d));
  return Json{{"levels", sizes}};
}

// The shape the server answers, for a page that names none, and what
// answers it: "table" or "search".
Result<Json> ServerShape(const Asked& asked) {
  return Json{{"pieces", asked.served.shape().pieces},
              {"window", asked.served.shape().window},
              {"answers", asked.served.searches() ? "search" : "table"}};
}

// A path's handler and the parameters it takes.
struct Route {
  const char* path = "";
  std::initializer_list<const char*> names;
  Result<Json> (*answer)(const Asked& asked) = nullptr;
  bool searches = false;  // with a shape answered by search
};

Result<Json> ApplyOf(const Asked& asked) { return Apply(asked.parameters, asked.served.shape()); }

const Route kRoutes[] = {
    {"/api/solve", {"pattern", "to", "all", "fast", "pieces", "window"}, Solve, true},
    {"/api/apply", {"pattern", "moves", "steps", "pieces", "window"}, ApplyOf},
    {"/api/random", {"level", "count", "seed", "answers", "pieces", "window"}, Random, true},
    {"/api/levels", {"pieces", "window"}, Levels},
    {"/api/shape", {}, ServerShape},
};

}  // namespace

std::string ErrorBody(const std::string& what) { return Text(Json{{"error", what}}); }

bool Searches(const Served& served, const std::string& path, const Parameters& parameters) {
  // Draws without their answers search nothing.
  if (path == "/api/random") {
    const Parameter* answers = Find(parameters, "answers");
    if (answers && (answers->value == "0" || answers->value == "false")) return false;
  }
  return served.searches() && std::any_of(std::begin(kRoutes), std::end(kRoutes),
                                          [&](const Route& route) { return route.searches && path == route.path; });
}

Reply Api(const Served& served, const std::string& path, const Parameters& parameters, const std::atomic<bool>* stop,
          int limit_seconds, Asking asking) {
  for (const Route& route : kRoutes) {
    if (path != route.path) continue;
    const Outcome named = CheckNames(parameters, route.names);
    if (!named) return {400, ErrorBody(named.why())};
    // No chunk is let go while it lives.
    std::optional<Study::Answering> answering;
    if (const Study* study = served.study()) answering.emplace(*study);
    bool stopped = false;
    const Result<Json> reply = route.answer({served, parameters, stop, stopped, asking});
    if (asking != Asking::kAnswer && (stopped || (reply && asking == Asking::kCheck))) return {0, ""};
    if (stopped)
      return {503, ErrorBody("the search passed this server's time limit of " + std::to_string(limit_seconds) +
                             " s, or the server is stopping")};
    if (!reply) return {400, ErrorBody(reply.why())};
    return {200, Text(*reply)};
  }
  return {404, ErrorBody("no such path: " + Quoted(path))};
}

}  // namespace solver
