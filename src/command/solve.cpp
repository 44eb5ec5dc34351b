#include "command/solve.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command/answer_texts.h"
#include "command/held_lines.h"
#include "command/progress.h"
#include "command/run.h"
#include "command/searched_lines.h"
#include "command/stop.h"
#include "console/console.h"
#include "text/lines.h"
#include "text/tokens.h"
#include "text/words.h"
#include "threads/threads.h"

namespace solver {

namespace {

// Patterns waiting for their answers, which are found together, and the
// lines that are none, whose complaints wait with them so that every
// complaint comes in input order.
struct Batch {
  // Enough to answer on every core (Study::SolveMany).
  static constexpr int kMost = 1 << 14;
  explicit Batch(int room) : P(Room(room)), line(Room(room)), bad(Room(room)), answer(Room(room)), bound(Room(room)) {}
  static std::size_t Room(int room) { return static_cast<std::size_t>(room); }

  int count = 0;
  std::vector<Pattern> P;
  std::vector<long long> line;   // the input line of each, 0 for the command line's
  std::vector<std::string> bad;  // why the line is no pattern; empty for a pattern
  std::vector<Answer> answer;
  std::vector<int> bound;  // with --fast: the fewest moves proven for each
  bool answered = false;   // answer holds their answers (not for --all)
  AnswerTexts texts;       // where their lines are made, on every core
  int texts_made = 0;      // the texts that hold their lines, where every line is answered
  bool stopped = false;    // a search was stopped: the lines from the one it was for are not answered
};

// One answer line: the pattern, its distance, its moves and, with --count,
// the number of its shortest strings.
void WriteLine(const Pattern& P, int pieces, int distance, const char* moves, const std::string* count,
               LineBlock& block, std::ostream& out) {
  char* line = block.Room(out);
  int chars = PatternText(P.data(), line, pieces);
  chars += MovesText(distance, moves, line + chars);
  if (count) {
    line[chars - 1] = '\t';
    count->copy(line + chars, count->size());
    chars += static_cast<int>(count->size());
    line[chars++] = '\n';
  }
  block.used += chars;
}

// Answers the batch's patterns by search, in order, each as its search ends;
// returns how many are answered, fewer where a search was stopped.
int SearchAnswers(const SolveOptions& options, Batch& batch) {
  for (std::size_t i = 0; i < Batch::Room(batch.count); i++) {
    if (!batch.bad[i].empty()) continue;
    bool stopped = false;
    if (options.fast) {
      const FastAnswer fast = options.searched->SolveFast(batch.P[i], options.target, options.stop, stopped);
      batch.answer[i] = fast.answer;
      batch.bound[i] = fast.bound;
    } else {
      batch.answer[i] =
          options.searched->Solve(batch.P[i], options.target, options.stop, stopped,
                                  options.progress ? options.progress->SearchCallback() : OnSearchProgress{});
    }
    if (options.progress) options.progress->Done();
    if (stopped) {
      batch.stopped = true;
      return static_cast<int>(i);
    }
  }
  return batch.count;
}

// Whether every line of the batch is a pattern with its answer: a batch with
// none to complain about.
bool EveryLineAnswered(const Batch& batch) {
  for (std::size_t i = 0; i < Batch::Room(batch.count); i++)
    if (!batch.bad[i].empty() || batch.answer[i].fault.fault != Fault::None) return false;
  return true;
}

// The fourth field of answer i's line, null for none: with --count the
// count, already in text; with --fast the fewest moves proven (from the
// table, whose answer is shortest, its length).
const std::string* FourthField(const SolveOptions& options, const Batch& batch, std::size_t i, std::string& text) {
  if (options.fast) text = std::to_string(options.searched ? batch.bound[i] : batch.answer[i].distance);
  return options.count || options.fast ? &text : nullptr;
}

// Writes the answer lines of the batch's patterns, in order, and empties it.
// A pattern the moves never reach is told on standard error, with its line;
// returns whether one was.
bool WriteAnswers(const Study& study, const SolveOptions& options, Batch& batch, LineBlock& block, Console& console) {
  std::ostream& out = console.out;
  const int pieces = options.shape.pieces;
  bool refused = false;
  auto refuse_with = [&](std::size_t i, const std::string& why) {
    const std::string where = batch.line[i] > 0 ? "line " + std::to_string(batch.line[i]) + ": " : "";
    Complain(console.err, where + why);
    refused = true;
  };
  auto refuse = [&](std::size_t i, const PatternFault& fault) { refuse_with(i, Describe(fault)); };
  const int answered = options.searched ? SearchAnswers(options, batch) : batch.count;
  if (!options.searched && !options.all && !batch.answered)
    study.SolveMany(batch.P.data(), batch.count, batch.answer.data(), options.target);
  if (batch.texts_made == 0 && !options.searched && !options.all && !options.count && !options.fast &&
      EveryLineAnswered(batch))
    batch.texts_made = MakeAnswerTexts(batch.P.data(), batch.answer.data(), batch.count, pieces, batch.texts);
  batch.answered = false;
  if (batch.texts_made > 0) {
    WriteAnswerTexts(batch.texts, batch.texts_made, out);
    batch.texts_made = 0;
    batch.count = 0;
    return false;
  }
  for (std::size_t i = 0; i < Batch::Room(answered); i++) {
    const Pattern& P = batch.P[i];
    if (!batch.bad[i].empty()) {
      Complain(console.err, "line " + std::to_string(batch.line[i]) + ": " + batch.bad[i]);
      batch.bad[i].clear();
      refused = true;
      continue;
    }
    if (!options.all && batch.answer[i].fault.fault != Fault::None) {
      refuse(i, batch.answer[i].fault);
      continue;
    }
    std::string count;
    try {
      if (options.count) count = CountText(study.CountShortest(P, options.target));
    } catch (const std::bad_alloc&) {
      // The lines before and after are still answered.
      refuse_with(i, "its shortest strings pass through too many patterns to count in this machine's memory");
      continue;
    }
    const std::string* shown = FourthField(options, batch, i, count);
    if (!options.all) {
      WriteLine(P, pieces, batch.answer[i].distance, batch.answer[i].moves, shown, block, out);
      continue;
    }
    // Streamed as they are found: another shape can have more strings than
    // any list would hold.
    const PatternFault fault = study.EachShortest(P, options.target, [&](const char* moves, int length) {
      WriteLine(P, pieces, length, moves, shown, block, out);
      return out.good();
    });
    if (fault.fault != Fault::None) refuse(i, fault);
  }
  block.Flush(out);
  batch.count = 0;
  return refused;
}

// The target of --to, or why it is none.
Result<Target> ReadTarget(Shape shape, const std::string& text) {
  const Result<Pattern> T = ReadPatternList(text, shape.pieces);
  if (!T) return T.failure();
  Target target(shape);
  if (const PatternFault fault = Target::Make(shape, *T, target); fault.fault != Fault::None)
    return Failure{Describe(fault)};
  return target;
}

}  // namespace

bool StartComplete(Answerer& answerer, Console& console) {
  Outcome started = answerer.OpenClassic();
  if (started) answerer.table().BuildAll();
  if (!started) Complain(console.err, started.why());
  return started.ok();
}

TableChoice ChoiceOf(const Arguments& args) {
  TableChoice choice;
  choice.named = args.Has("--tables");
  choice.path = args.Value("--tables");
  choice.no_cache = args.Has("--no-cache");
  return choice;
}

bool StartAnswers(Answerer& answerer, Shape shape, const Arguments& args, Console& console, Reads reads,
                  const AnswerNeeds& needs) {
  TableReport report;
  ProgressLine progress(console.err, console.progress);
  TableChoice choice = ChoiceOf(args);
  choice.on_demand = reads == Reads::OnDemand;
  answerer.table().OnNote([&console](const std::string& note) { Complain(console.err, note); });
  const Outcome started = answerer.Open(shape, choice, needs, report, progress.Callback());
  progress.Done();
  if (!started) {
    Complain(console.err, started.why());
    return false;
  }
  for (const std::string& note : report.notes) Complain(console.err, note);
  return true;
}

Outcome TableOptionsAgree(const Arguments& args) {
  if (args.Has("--tables") && args.Has("--no-cache")) return Failure{"--tables and --no-cache exclude each other"};
  // A name that ends in a slash is a folder's: nothing is made for it.
  const std::string& path = args.Value("--tables");
  if (args.Has("--tables") && (path.empty() || path.back() == '/')) return WrongValue(args, "--tables");
  return Done{};
}

Result<TableOptions> ReadTableOptions(const Arguments& args) {
  if (Outcome agree = TableOptionsAgree(args); !agree) return agree.failure();
  const Result<Shape> shape = ReadShape(args);
  if (!shape) return shape.failure();
  const Result<int> level = ReadLevel(args, *shape);
  if (!level) return level.failure();
  return TableOptions{*shape, *level};
}

int Stopped(Console& console) {
  const int signal = StopOnSignals::signal();
  // A reader gone takes no line, as SIGPIPE would have ended the process.
  if (signal == SIGPIPE) return StopOnSignals::Status();
  console.out.flush();
  const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "SIGINT";
  Complain(console.err, std::string("stopped by ") + name + " while searching");
  return StopOnSignals::Status();
}

namespace {

// Puts the line read into the batch's place at.
void Store(const PatternLine& line, const Pattern& solved, Batch& batch, std::size_t at) {
  if (line.kind == PatternLine::Bad) {
    // Answered as the solved pattern, whose answer is not written.
    batch.P[at] = solved;
    batch.bad[at] = line.fault;
  } else {
    batch.P[at] = line.numbers.P;
  }
}

// Drops the batch's places whose lines are skipped, keeping the others, and
// their answers, in order.
void DropSkipped(const std::vector<char>& skipped, Batch& batch) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < skipped.size(); i++) {
    if (skipped[i] != 0) continue;
    if (kept != i) {
      batch.P[kept] = batch.P[i];
      batch.line[kept] = batch.line[i];
      batch.bad[kept] = std::move(batch.bad[i]);
      batch.bad[i].clear();
      batch.answer[kept] = batch.answer[i];
    }
    kept++;
  }
  batch.count = static_cast<int>(kept);
}

// Reads the held lines of the batch (held_of[i] for its place i, -1 for a
// line read as it was taken) on every core, then drops the places of the
// lines that are skipped, keeping the others in order.
void ReadHeld(const HeldLines& held, const std::vector<int>& held_of, const Pattern& solved, Shape shape,
              Batch& batch) {
  std::vector<char> skipped(Batch::Room(batch.count), 0);
  constexpr std::int64_t kRunLines = 1024;
  OnRuns(batch.count, ThreadsFor(batch.count, kRunLines), [&](int /*t*/, std::int64_t low, std::int64_t high) {
    HeldLineReader reader(shape);
    for (auto i = static_cast<std::size_t>(low); i < static_cast<std::size_t>(high); i++) {
      if (held_of[i] < 0) continue;
      const PatternLine& line = reader.Read(held, static_cast<std::size_t>(held_of[i]));
      if (line.kind == PatternLine::Skipped)
        skipped[i] = 1;
      else
        Store(line, solved, batch, i);
    }
  });
  DropSkipped(skipped, batch);
}

// A batch and the lines it is taken from: a stream is answered in two, one
// taken from the input while the other is answered. Each starts with room
// for a few lines, and doubles it as a stream goes on to Batch::kMost: a
// line or two piped in costs no batch of thousands.
struct HeldBatch {
  static constexpr int kFirstRoom = 64;
  HeldBatch() : batch(kFirstRoom), held(Batch::Room(kFirstRoom)), held_of(Batch::Room(kFirstRoom)) {}
  // Whether there is room for another line, made where it can be.
  bool Room() {
    if (batch.count < room) return true;
    if (room == Batch::kMost) return false;
    room *= 2;
    const std::size_t lines = Batch::Room(room);
    batch.P.resize(lines);
    batch.line.resize(lines);
    batch.bad.resize(lines);
    batch.answer.resize(lines);
    batch.bound.resize(lines);
    held.Grow(lines);
    held_of.resize(lines);
    return true;
  }

  int room = kFirstRoom;
  Batch batch;
  HeldLines held;
  std::vector<int> held_of;  // for each place of the batch, its held line; -1 for a line read as taken
};

// Prepare's way for a batch whose every line is held, answered without
// --all or --count: each thread reads a run of the lines, answers them and
// makes their text, one hand-out where three took their turns. Returns false
// where a run has a line to complain about, or an answer that is a fault:
// the batch is then as ReadHeld leaves it, answered, and its lines are
// written one by one.
bool PrepareInRuns(const Study& study, const SolveOptions& options, const Pattern& solved, HeldBatch& lot) {
  Batch& batch = lot.batch;
  const auto places = Batch::Room(batch.count);
  std::vector<char> skipped(places, 0);
  constexpr std::int64_t kRunLines = 1024;
  const int threads = ThreadsFor(batch.count, kRunLines);
  if (batch.texts.text.size() < static_cast<std::size_t>(threads))
    batch.texts.text.resize(static_cast<std::size_t>(threads));
  std::atomic<bool> all_answered{true};
  OnRuns(batch.count, threads, [&](int t, std::int64_t low, std::int64_t high) {
    HeldLineReader reader(options.shape);
    bool answered = true;
    for (auto i = static_cast<std::size_t>(low); i < static_cast<std::size_t>(high); i++) {
      const PatternLine& line = reader.Read(lot.held, static_cast<std::size_t>(lot.held_of[i]));
      if (line.kind == PatternLine::Skipped) {
        // Answered as the solved pattern, and not written.
        skipped[i] = 1;
        batch.P[i] = solved;
        continue;
      }
      Store(line, solved, batch, i);
      answered = answered && batch.bad[i].empty();
    }
    const int count = static_cast<int>(high - low);
    study.SolveMany(batch.P.data() + low, count, batch.answer.data() + low, options.target);
    for (std::int64_t i = low; i < high && answered; i++)
      answered = batch.answer[static_cast<std::size_t>(i)].fault.fault == Fault::None;
    if (answered)
      MakeAnswerText(batch.P.data(), batch.answer.data(), skipped.data(), low, high, options.shape.pieces,
                     batch.texts.text[static_cast<std::size_t>(t)]);
    else
      all_answered.store(false, std::memory_order_relaxed);
  });
  batch.answered = true;
  if (all_answered.load(std::memory_order_relaxed)) {
    batch.texts_made = threads;
    return true;
  }
  DropSkipped(skipped, batch);
  return false;
}

// What a batch's answers need that can be done on any thread, in any order:
// its lines read, its patterns answered and, where each is, their lines made.
void Prepare(const Study& study, const SolveOptions& options, const Pattern& solved, HeldBatch& lot) {
  Batch& batch = lot.batch;
  const bool every_line_held =
      std::all_of(lot.held_of.begin(), lot.held_of.begin() + batch.count, [](int held) { return held >= 0; });
  if (every_line_held && !options.all && !options.count && !options.fast) {
    PrepareInRuns(study, options, solved, lot);
    return;
  }
  ReadHeld(lot.held, lot.held_of, solved, options.shape, batch);
  if (options.all) return;
  study.SolveMany(batch.P.data(), batch.count, batch.answer.data(), options.target);
  batch.answered = true;
  if (!options.count && !options.fast && EveryLineAnswered(batch))
    batch.texts_made =
        MakeAnswerTexts(batch.P.data(), batch.answer.data(), batch.count, options.shape.pieces, batch.texts);
}

// The lines of a file or a pipe: each taken as it comes, its bytes held;
// every so many, or as the input pauses, read as patterns and answered on
// every core while the next are taken, and their answers written in order.
int AnswerHeldLines(const Study& study, const SolveOptions& options, Console& console) {
  const std::unique_ptr<HeldBatch> lots[2] = {std::make_unique<HeldBatch>(), std::make_unique<HeldBatch>()};
  int filling = 0;         // the lot that lines are taken into
  bool in_flight = false;  // the other lot is being answered
  LineBlock block;
  int status = 0;
  PatternLine line;
  InputBytes in(*console.in.rdbuf());
  const Pattern solved = Solved(options.shape);
  // Destroyed first: it waits for the lot in flight.
  Background answering;
  // Writes the answers of the lot in flight, once they are found.
  auto write_answered = [&] {
    answering.Wait();
    if (!in_flight) return;
    HeldBatch& lot = *lots[1 - filling];
    if (WriteAnswers(study, options, lot.batch, block, console)) status = 1;
    lot.held.clear();
    in_flight = false;
  };
  // The lot taken goes to be answered, and the other is taken into.
  auto hand_off = [&] {
    write_answered();
    HeldBatch* lot = lots[filling].get();
    answering.Run([&study, &options, &solved, lot] { Prepare(study, options, solved, *lot); });
    in_flight = true;
    filling = 1 - filling;
  };
  for (long long number = 1; console.out; number++) {
    HeldBatch& lot = *lots[filling];
    Batch& batch = lot.batch;
    const Taken taken = TakeLine(in, lot.held, line, options.shape);
    if (taken == Taken::kEnd) break;
    if (taken == Taken::kRead && line.kind == PatternLine::Skipped) continue;
    const std::size_t at = Batch::Room(batch.count);
    batch.line[at] = number;
    lot.held_of[at] = taken == Taken::kHeld ? static_cast<int>(lot.held.count() - 1) : -1;
    if (taken == Taken::kRead) Store(line, solved, batch, at);
    batch.count++;
    if (!lot.Room()) {
      hand_off();
    } else if (!in.Waits()) {
      // As AnswerLines does: what is read is answered where no more input
      // is waiting.
      hand_off();
      write_answered();
      console.out.flush();
    }
  }
  hand_off();
  write_answered();
  return status;
}

// The lines of standard input answered by search, several at once, each
// written as soon as it and the lines before it are answered.
int AnswerBySearch(const SolveOptions& options, Console& console) {
  const int pieces = options.shape.pieces;
  LineBlock block;
  SearchedLines how;
  how.shape = options.shape;
  // A search a core: splitting each one's iterations among all the cores
  // costs more than it gains where many lines wait (doc/performance.md).
  how.cores = LevelThreads();
  how.searches = how.cores;
  how.answer = [&options](SearchedLine& line, const std::atomic<int>* share, const std::atomic<bool>* stop,
                          const OnSearchProgress& on_step) {
    line.answer = options.searched->Solve(line.P, options.target, stop, line.stopped, on_step, share);
  };
  how.write = [&](const SearchedLine& line) {
    const std::string where = "line " + std::to_string(line.number) + ": ";
    // The answers before a complaint are out before it.
    if (!line.bad.empty() || line.answer.fault.fault != Fault::None) console.out.flush();
    if (!line.bad.empty()) {
      Complain(console.err, where + line.bad);
      return true;
    }
    if (line.answer.fault.fault != Fault::None) {
      Complain(console.err, where + Describe(line.answer.fault));
      return true;
    }
    WriteLine(line.P, pieces, line.answer.distance, line.answer.moves, nullptr, block, console.out);
    block.Flush(console.out);
    return false;
  };
  how.signalled = options.stop;
  how.progress = options.progress;
  const SearchedEnd end = AnswerSearchedLines(how, console);
  if (end.stopped) return Stopped(console);
  return end.refused ? 1 : 0;
}

}  // namespace

int AnswerLines(const Study& study, const SolveOptions& options, Console& console) {
  if (options.searched && !options.fast) return AnswerBySearch(options, console);
  if (!console.interactive && !options.searched) return AnswerHeldLines(study, options, console);
  // At a terminal every answer goes out as soon as its line is read, and so
  // does every answer a search finds.
  const int most = console.interactive || options.searched ? 1 : Batch::kMost;
  Batch batch(most);
  LineBlock block;
  int status = 0;
  PatternLine line;
  std::streambuf& in = *console.in.rdbuf();
  int c = 0;
  const Pattern solved = Solved(options.shape);
  for (long long number = 1; console.out && ReadPatternLine(in, c, line, false, options.shape); number++) {
    if (line.kind == PatternLine::Skipped) continue;
    const std::size_t at = Batch::Room(batch.count);
    batch.line[at] = number;
    if (line.kind == PatternLine::Bad) {
      // Answered as the solved pattern, whose answer is not written.
      batch.P[at] = solved;
      batch.bad[at] = line.fault;
    } else {
      batch.P[at] = line.numbers.P;
    }
    batch.count++;
    // At a terminal, or where no more input is waiting, what is read is
    // answered now: a program that writes a line and waits for its answer
    // gets it. A stream that keeps coming is answered a batch at a time.
    if (batch.count == most || !InputWaits(in)) {
      if (WriteAnswers(study, options, batch, block, console)) status = 1;
      console.out.flush();
      if (batch.stopped) return Stopped(console);
    }
  }
  if (WriteAnswers(study, options, batch, block, console)) status = 1;
  if (batch.stopped) return Stopped(console);
  return status;
}

namespace {

// A search finds one shortest string: --all and --count need the table.
// Where it is needed and does not fit, the table's start refuses it, as
// every command that needs one is refused.
Outcome SearchAgrees(const Arguments& args, const SolveOptions& options) {
  if (!options.all && !options.count) return Done{};
  if (options.fast) return Failure{std::string(options.all ? "--all" : "--count") + " and --fast exclude each other"};
  if (!args.Has("--search")) return Done{};
  return Failure{std::string(options.all ? "--all" : "--count") +
                 " needs the shape's table, which --search does without"};
}

}  // namespace

int RunSolve(const Arguments& args, Console& console) {
  const Result<TableOptions> read = ReadTableOptions(args);
  if (!read) return Usage(console.err, args, read.why());
  SolveOptions options;
  options.shape = read->shape;
  const Shape shape = options.shape;
  options.all = args.Has("--all");
  options.count = args.Has("--count");
  options.fast = args.Has("--fast");
  options.target = Target(shape);
  if (args.Has("--to")) {
    const Result<Target> target = ReadTarget(shape, args.Value("--to"));
    if (!target) return Usage(console.err, args, "--to: " + target.why());
    options.target = *target;
  }
  const OperandNumbers numbers = ReadOperandNumbers(args.operands.data(), args.operands.size());
  if (!numbers.not_number.empty()) return Usage(console.err, args, numbers.not_number);
  const std::size_t count = numbers.count;
  if (count != 0 && count != static_cast<std::size_t>(shape.pieces))
    return Usage(console.err, args, ExpectedNumbers(shape.pieces, count));
  const Result<Pattern> P = count == 0 ? Result<Pattern>(Pattern{}) : PatternOfOperands(numbers, shape);
  if (!P) {
    Complain(console.err, P.why());
    return 1;
  }
  if (const Outcome agree = SearchAgrees(args, options); !agree) return Usage(console.err, args, agree.why());
  // Refused before anything is read or built.
  if (count != 0)
    if (const PatternFault fault = FaultBeforeOpening(shape, *P, options.target); fault.fault != Fault::None) {
      Complain(console.err, Describe(fault));
      return 1;
    }
  // A pattern given as operands reads the few chunks of the table file that
  // its answer needs; a stream of them, which may hold millions, reads it
  // whole, onto huge pages.
  Answerer answerer;
  const AnswerNeeds needs{args.Has("--search"), options.all || options.count};
  if (!StartAnswers(answerer, shape, args, console, count == 0 ? Reads::Whole : Reads::OnDemand, needs)) return 1;
  std::optional<StopOnSignals> stop;
  ProgressLine progress(console.err, console.progress);
  if (answerer.searches()) {
    options.searched = &answerer;
    stop.emplace();
    options.stop = &StopOnSignals::flag();
    options.progress = &progress;
  }
  const Study& study = answerer.table();
  int status = 0;
  if (count == 0) {
    status = AnswerLines(study, options, console);
  } else {
    Batch batch(1);
    LineBlock block;
    batch.P[static_cast<std::size_t>(batch.count++)] = *P;
    if (WriteAnswers(study, options, batch, block, console)) status = 1;
    if (batch.stopped) status = Stopped(console);
  }
  console.out.flush();
  return status;
}

}  // namespace solver
