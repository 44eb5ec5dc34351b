#include "cluster/cluster.h"

#include <mpi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cluster/mpi_exchange.h"
#include "command/command.h"
#include "command/solve.h"
#include "study/memory.h"
#include "study/share_build.h"
#include "study/study.h"
#include "text/levels_table.h"
#include "threads/threads.h"

namespace solver {

namespace {

constexpr const char* kProgram = "solver-cluster";

constexpr const char* kUsage =
    "Usage: mpirun -np K solver-cluster levels [--pieces N] [--window W] [--tables FILE | --no-cache] [--report]\n"
    "       solver-cluster --help | -h | --version\n"
    "\n"
    "Builds the distance of every pattern of a shape (by default twelve pieces,\n"
    "moves of six) with the K processes of an MPI job, each holding the cells\n"
    "of one share of the patterns, and writes what `solver levels` writes: the\n"
    "patterns at each distance. The first process writes the table file, the\n"
    "same file `solver` builds, at FILE or where `solver` keeps it, so that\n"
    "`solver solve` answers from it; --no-cache keeps none. --report adds, on\n"
    "standard error, each level's seconds and the bytes each process sent.\n";

struct Job {
  Shape shape = kClassic;
  bool named = false;  // --tables FILE
  std::string path;
  bool no_cache = false;
  bool report = false;  // --report: each level's time and trades, on standard error
};

enum class Asked { Job, Help, Version };

// The command's options, read by the one option loop that solver's
// commands have, so that both take the same words and refuse the same.
const CommandSpec kLevelsCommand{
    "levels", "",     "", {kPiecesOption, kWindowOption, kTablesOption, kNoCacheOption, {"--report", nullptr, ""}},
    false,    nullptr};

// Reads the arguments into job, or says on err why they are no job: the
// status of a usage error then, 2.
int ReadArguments(int argc, char** argv, Job& job, Asked& asked, std::ostream& err) {
  asked = Asked::Job;
  const auto usage = [&](const std::string& problem) {
    err << kProgram << ": " << problem << "; try '" << kProgram << " --help'" << std::endl;
    return 2;
  };
  const bool alone = argc == 2;
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    asked = Asked::Help;
    return alone ? 0 : usage(std::string("unexpected argument \"") + argv[2] + "\" after " + argv[1]);
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    asked = Asked::Version;
    return alone ? 0 : usage(std::string("unexpected argument \"") + argv[2] + "\" after " + argv[1]);
  }
  if (argc < 2) return usage("a command is needed: levels");
  if (std::strcmp(argv[1], "levels") != 0) return usage(std::string("unknown command \"") + argv[1] + "\"");
  Arguments args{kLevelsCommand.name, &kLevelsCommand, {}, {}, {}};
  args.program = kProgram;
  bool help = false;
  if (const int status = ReadCommandLine(kLevelsCommand, argc - 2, argv + 2, args, err, help)) return status;
  if (help) {
    asked = Asked::Help;
    return 0;
  }
  if (const Outcome agree = TableOptionsAgree(args); !agree) return Usage(err, args, agree.why());
  const Result<Shape> shape = ReadShape(args);
  if (!shape) return Usage(err, args, shape.why());
  job.shape = *shape;
  job.named = args.Has("--tables");
  job.path = args.Value("--tables");
  job.no_cache = args.Has("--no-cache");
  job.report = args.Has("--report");
  if (!job.named && !job.no_cache) job.path = DefaultTablePath(job.shape);
  return 0;
}

void Say(const std::string& line) { std::cerr << kProgram << ": " << line << std::endl; }

// The level the job is at, for the line that says where it stopped: read
// by a signal handler, so a lock-free atomic and a line of no allocation.
std::atomic<int> level_at{0};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): a signal handler's
static_assert(std::atomic<int>::is_always_lock_free);

void SayStopped() {
  char line[64] = "solver-cluster: the job stopped at level ";
  std::size_t length = std::strlen(line);
  char digits[12];
  int count = 0;
  for (int n = level_at.load(); count == 0 || n > 0; n /= 10) digits[count++] = static_cast<char>('0' + (n % 10));
  while (count > 0) line[length++] = digits[--count];
  line[length++] = '\n';
  if (write(STDERR_FILENO, line, length) < 0) return;
}

// Where the table file is: the job's stop must not leave a file for a job
// that fails. The signal handlers and the first process's main thread move
// it on with compare-and-swap alone, as either may run first on any thread.
enum Placing : int {
  kNotPlaced,    // no file at the path, none to come
  kPlacing,      // the file is taking its path
  kStopAsked,    // a stop came while it did: the main thread stops the job
  kPlaced,       // the file is at the path: a stop takes it away
  kNeverPlaced,  // a stop came first: the file never takes the path
};
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the signal handlers'
std::atomic<int> placing{kNotPlaced};
const char* placed_path = nullptr;  // set before kPlaced
dev_t placed_device = 0;
ino_t placed_inode = 0;
std::atomic<bool> suspended{false};  // stopped by SIGTSTP, to be continued
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Takes away the file that took its path, if it is still the one placed.
void RemovePlaced() {
  struct stat info {};
  if (lstat(placed_path, &info) == 0 && info.st_dev == placed_device && info.st_ino == placed_inode)
    unlink(placed_path);
}

// mpirun ends a job, when a process fails or it is told to stop (SIGTERM or
// SIGINT), with SIGCONT to every process, then SIGTERM a second later, and
// reports a failure whatever the processes do meanwhile. So the first
// process stops at either, and a file placed before is taken away.
extern "C" void OnStop(int /*signal*/) {
  int was = kNotPlaced;
  if (!placing.compare_exchange_strong(was, kNeverPlaced)) {
    if (was == kPlacing && placing.compare_exchange_strong(was, kStopAsked)) return;
    if (was == kPlaced) RemovePlaced();
  }
  SayStopped();
  _exit(1);
}

// A job suspended (mpirun passes on SIGTSTP, and SIGCONT when it goes on)
// is continued, not stopped.
extern "C" void OnSuspend(int /*signal*/) {
  suspended.store(true);
  raise(SIGSTOP);
}
extern "C" void OnContinue(int signal) {
  if (!suspended.exchange(false)) OnStop(signal);
}

// The first process's signals that end the job, and the suspension.
void CatchStops(bool catching) {
  std::signal(SIGTERM, catching ? OnStop : SIG_DFL);
  std::signal(SIGINT, catching ? OnStop : SIG_DFL);
  std::signal(SIGCONT, catching ? OnContinue : SIG_DFL);
  std::signal(SIGTSTP, catching ? OnSuspend : SIG_DFL);
}

// Puts the sealed file at job's path unless a stop came first; a stop that
// comes while it does is carried out once it is there.
Outcome PlaceTable(TableWriter& writer, const std::string& path) {
  int was = kNotPlaced;
  if (!placing.compare_exchange_strong(was, kPlacing)) {
    sleep(5);  // the stop's handler, on another thread, is ending the process
    _exit(1);
  }
  Outcome put = writer.Place();
  struct stat info {};
  if (put && lstat(path.c_str(), &info) == 0) {
    placed_path = path.c_str();
    placed_device = info.st_dev;
    placed_inode = info.st_ino;
  }
  was = kPlacing;
  if (!placing.compare_exchange_strong(was, put ? kPlaced : kNotPlaced)) {
    if (put) RemovePlaced();
    SayStopped();
    _exit(1);
  }
  return put;
}

// An MPI call that fails (a process gone, say) ends the job from here.
void OnMpiError(MPI_Comm* comm, int* /*code*/, ...) {
  SayStopped();
  MPI_Abort(*comm, 1);
}

// The one line of a job too large for its machines, from what each process
// needs and how many share one machine.
std::string TooLarge(Shape shape, int parts, std::uint64_t each, int sharing, std::uint64_t machine) {
  std::string why = ShapeText(shape) + " need " + MemoryText(each) + " of memory ";
  why += parts == 1 ? "in one process" : "in each of " + std::to_string(parts) + " processes";
  if (sharing > 1)
    why += ", " + MemoryText(each * static_cast<std::uint64_t>(sharing)) + " for the " + std::to_string(sharing) +
           " on one machine";
  return why + "; a machine here has " + MemoryText(machine) + ", and a build may take " +
         MemoryText(BuildLimit(machine)) + " of it";
}

// A build of few patterns, a search over the patterns themselves: the first
// process makes it alone, as `solver levels` does.
int SearchAlone(const Job& job, int part) {
  int status = 0;
  if (part == 0) {
    Study study;
    TableReport report;
    const TableChoice choice{job.named, job.path, job.no_cache, false};
    if (Outcome started = study.StartCompact(job.shape, choice, report); !started) {
      Say(started.why());
      status = 1;
    } else {
      std::vector<std::int64_t> level_size;
      for (int d = 0; d <= study.levels(); d++) level_size.push_back(study.level_size(d));
      std::cout << LevelsTable(job.shape, level_size) << std::flush;
    }
  }
  MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return status;
}

// The cells' bytes go to the first process in pieces of this many.
constexpr std::size_t kPieceBytes = std::size_t{16} << 20;

// Writes the table file: the first process writes its own cells, then
// those of every other share in turn as they arrive. Returns, on the first
// process, why the file was not written, or "".
std::string WriteTable(const Job& job, const ShareBuild& build, int part, int parts) {
  int begun = 1;
  TableWriter writer;
  std::string why;
  if (part == 0) {
    const Outcome outcome =
        writer.Begin(job.path, job.shape, TableCellsOf(build.plan), build.count, build.level_size, build.levels);
    if (!outcome) why = outcome.why();
    begun = outcome ? 1 : 0;
  }
  MPI_Bcast(&begun, 1, MPI_INT, 0, MPI_COMM_WORLD);
  if (!begun) return why;
  if (part != 0) {
    for (std::size_t at = build.FirstByte(); at < build.EndByte(); at += kPieceBytes) {
      const std::size_t size = std::min(kPieceBytes, build.EndByte() - at);
      MPI_Send(build.cells + at, static_cast<int>(size), MPI_BYTE, 0, 0, MPI_COMM_WORLD);
    }
    // Here while the first process seals the file (below).
    const int sent = 1;
    int ready = 0;
    MPI_Allreduce(&sent, &ready, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return "";
  }
  bool failed = false;
  auto append = [&](const std::uint8_t* bytes, std::size_t size) {
    if (failed) return;
    if (Outcome appended = writer.Append(bytes, size); !appended) {
      why = appended.why();
      failed = true;
    }
  };
  append(build.cells + build.FirstByte(), build.EndByte() - build.FirstByte());
  std::vector<std::uint8_t> piece(kPieceBytes);
  for (int p = 1; p < parts; p++) {
    ShareBuild of;
    of.shape = job.shape;
    of.plan = build.plan;
    of.share = ShareOf(job.shape, p, parts);
    // Every piece is taken, even after a write fails, so that no process is
    // left waiting to send.
    for (std::size_t at = of.FirstByte(); at < of.EndByte(); at += kPieceBytes) {
      const std::size_t size = std::min(kPieceBytes, of.EndByte() - at);
      MPI_Recv(piece.data(), static_cast<int>(size), MPI_BYTE, p, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      append(piece.data(), size);
    }
  }
  Outcome sealed = failed ? Outcome{Failure{why}} : writer.Seal();
  // The file takes its path only once every process is still there and done
  // with it: a process that died before takes the job, and the file, down.
  int ready = 0;
  const int sealed_here = sealed ? 1 : 0;
  MPI_Allreduce(&sealed_here, &ready, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
  if (!sealed) return sealed.why();
  if (Outcome put = PlaceTable(writer, job.path); !put) return put.why();
  return "";
}

// Progress on the first process's standard error, at a terminal: the
// level and how much of the share is scanned.
struct Progress {
  bool shown = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last{};
  bool written = false;

  void Show(const BuildStep& step) {
    level_at.store(step.level);
    if (!shown) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || now - last < std::chrono::milliseconds(100)) return;
    last = now;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
    const auto percent = step.chunks == 0 ? 0 : 100 * step.done / step.chunks;
    std::cerr << '\r' << kProgram << ": level " << step.level << ", " << percent << "%, " << seconds << " s\033[K"
              << std::flush;
    written = true;
  }
  void Done() {
    if (written) std::cerr << "\r\033[K" << std::flush;
    written = false;
  }
};

// Each level's seconds and the bytes every part sent for it, a line a
// level on the first process's standard error, tab-separated.
void Report(const std::vector<double>& level_end, const std::vector<std::int64_t>& level_sent, int part, int parts) {
  // Every part saw the same levels.
  const auto levels = level_sent.size();
  std::vector<std::int64_t> sent(levels * static_cast<std::size_t>(parts));
  MPI_Gather(level_sent.data(), static_cast<int>(levels), MPI_INT64_T, sent.data(), static_cast<int>(levels),
             MPI_INT64_T, 0, MPI_COMM_WORLD);
  if (part != 0) return;
  std::cerr << "level\tseconds";
  for (int p = 0; p < parts; p++) std::cerr << "\tsent by " << p;
  std::cerr << '\n';
  for (std::size_t d = 0; d < levels; d++) {
    std::cerr << d << '\t' << (level_end[d] - (d == 0 ? 0 : level_end[d - 1]));
    for (std::size_t p = 0; p < static_cast<std::size_t>(parts); p++)
      std::cerr << '\t' << (sent[(p * levels) + d] - (d == 0 ? 0 : sent[(p * levels) + d - 1]));
    std::cerr << '\n';
  }
  std::cerr << std::flush;
}

// The threads of this process's level build: the cores it is bound to
// (mpirun binds a process to a core unless told otherwise), else its part
// of the machine's, the first `all % sharing` of its processes there taking
// one more, so that every core is at work.
int ThreadsOf(int sharing, int on_machine) {
  const int all = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const int bound = LevelThreads();
  if (bound < all) return bound;
  return std::max(1, (all / sharing) + (on_machine < all % sharing ? 1 : 0));
}

int Build(const Job& job, int part, int parts) {
  const Shape shape = job.shape;
  // How many processes share this one's machine, and the most on any.
  MPI_Comm machine_comm = MPI_COMM_NULL;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, part, MPI_INFO_NULL, &machine_comm);
  int sharing = 1;
  int on_machine = 0;  // this process's place among them
  MPI_Comm_size(machine_comm, &sharing);
  MPI_Comm_rank(machine_comm, &on_machine);
  MPI_Comm_free(&machine_comm);
  int most_sharing = 1;
  MPI_Allreduce(&sharing, &most_sharing, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  const std::uint64_t machine = MachineBytes();
  if (!Indexed(shape)) {
    if (part == 0) Say(FitsMemory(shape, machine).why());
    return 1;
  }
  const BuildPlan plan = PlanShares(shape, parts, most_sharing, machine);
  if (plan.way == BuildWay::kPatterns) return SearchAlone(job, part);
  // Refused at once, before anything large is asked for.
  if (!plan.fits) {
    if (part == 0) Say(TooLarge(shape, parts, plan.bytes, most_sharing, machine));
    return 1;
  }
  MpiExchange exchange(MPI_COMM_WORLD);
  ShareBuild build;
  build.shape = shape;
  build.plan = plan;
  Progress progress;
  progress.shown = part == 0 && isatty(STDERR_FILENO) == 1;
  const int threads = ThreadsOf(sharing, on_machine);
  // Each level's end: seconds since the start, and bytes this part sent.
  std::vector<double> level_end;
  std::vector<std::int64_t> level_sent;
  const auto start = std::chrono::steady_clock::now();
  auto end_level = [&] {
    level_end.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    level_sent.push_back(exchange.bytes_sent());
  };
  const Outcome built = BuildShare(build, exchange, threads, [&](const BuildStep& step) {
    if (step.level > static_cast<int>(level_end.size())) end_level();
    progress.Show(step);
  });
  end_level();
  progress.Done();
  if (!built) {
    if (part == 0) Say(built.why());
    return 1;
  }
  level_at.store(build.levels);
  if (job.report) Report(level_end, level_sent, part, parts);
  std::string unwritten;
  if (!job.path.empty()) unwritten = WriteTable(job, build, part, parts);
  if (part != 0) return 0;
  std::vector<std::int64_t> level_size(build.level_size, build.level_size + build.levels + 1);
  std::cout << LevelsTable(shape, level_size) << std::flush;
  if (unwritten.empty()) return 0;
  Say("the table file " + job.path + " is not written (" + unwritten + ")");
  return job.named ? 1 : 0;
}

}  // namespace

int RunCluster(int argc, char** argv) {
  int part = 0;
  int parts = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &part);
  MPI_Comm_size(MPI_COMM_WORLD, &parts);
  Job job;
  Asked asked = Asked::Job;
  // Every process reads the arguments; the first says what is wrong.
  std::ostream none(nullptr);
  if (const int status = ReadArguments(argc, argv, job, asked, part == 0 ? std::cerr : none)) return status;
  if (asked != Asked::Job) {
    if (part == 0) std::cout << (asked == Asked::Help ? kUsage : "solver-cluster " SOLVER_VERSION "\n") << std::flush;
    return 0;
  }
  if (part == 0) CatchStops(true);
  MPI_Errhandler handler = MPI_ERRHANDLER_NULL;
  MPI_Comm_create_errhandler(OnMpiError, &handler);
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, handler);
  const int status = Build(job, part, parts);
  // Refused: where another process ends first, mpirun's SIGTERM to this one
  // says nothing of a level. Done: a stop before the end still takes the
  // file away, for mpirun then reports a failure.
  if (part == 0 && status != 0) CatchStops(false);
  return status;
}

}  // namespace solver
