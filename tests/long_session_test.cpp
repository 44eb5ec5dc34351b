#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "pattern/pattern.h"

// One solver process builds the whole list and then answers ten thousand
// lookups through its standard input, each of them checked; its resident
// memory must not grow after the first.

namespace solver {
namespace {

using Pattern = std::array<int, kPositions>;

const char* const kShortPrompt = "What do you want? (1)search one pattern ";
constexpr int kLookups = 10000;

class Solver {
 public:
  Solver() {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      execl(SOLVER_PATH, SOLVER_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
  }
  ~Solver() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  bool Started() const { return pid_ > 0; }

  bool Send(const std::string& text) const {
    return write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Everything written up to and including the next short prompt.
  std::string UntilPrompt() {
    std::string text;
    char buffer[4096];
    while (!text.ends_with(kShortPrompt)) {
      ssize_t got = read(output_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

  long ResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
  }

  // Ends the input and returns the exit status.
  int Finish() {
    close(input_);
    input_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool waited_ = false;
};

// The moves of a lookup answer: the line after the twelve entry prompts.
std::string MovesOf(const std::string& answer) {
  std::size_t start = answer.find("A[11]=\n");
  if (start == std::string::npos) return "?";
  start += 7;
  return answer.substr(start, answer.find('\n', start) - start);
}

bool Solves(Pattern p, const std::string& moves) {
  if (moves.size() > 15) return false;
  for (char digit : moves) {
    if (digit < '1' || digit > '6') return false;
    move(p.data(), digit - '0');
  }
  for (int i = 0; i < kPositions; i++)
    if (p[i] != i + 1) return false;
  return true;
}

TEST(LongSession, ThousandsOfLookupsAreRightAndUseNoMoreMemory) {
  signal(SIGPIPE, SIG_IGN);
  Solver solver;
  ASSERT_TRUE(solver.Started());
  ASSERT_TRUE(solver.Send("2\n"));
  ASSERT_NE(solver.UntilPrompt().find("15 is done ! 73 leafs\n"), std::string::npos);

  std::mt19937 random(12345);
  long first_kb = 0;
  int wrong = 0;
  for (int i = 0; i <= kLookups; i++) {
    Pattern p = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::shuffle(p.begin() + 1, p.end(), random);
    std::ostringstream entry;
    entry << "1\n";
    for (int value : p) entry << value << ' ';
    entry << '\n';
    ASSERT_TRUE(solver.Send(entry.str()));
    std::string moves = MovesOf(solver.UntilPrompt());
    if (!Solves(p, moves) && wrong++ < 5) ADD_FAILURE() << "lookup " << i << " answered \"" << moves << '"';
    if (i == 0) first_kb = solver.ResidentKb();
  }
  long last_kb = solver.ResidentKb();
  EXPECT_GT(first_kb, 0);
  // Pages are 4 KB; a leak of even 64 bytes a lookup would show as 600 KB.
  EXPECT_LE(last_kb - first_kb, 256) << first_kb << " kB after the first lookup, " << last_kb << " kB at the end";
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(solver.Finish(), 0);
}

}  // namespace
}  // namespace solver
