#include "command/searched_lines.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <streambuf>
#include <vector>

#include "console/console.h"
#include "text/tokens.h"
#include "threads/threads.h"

namespace solver {

namespace {

// The threads a search going on splits its iterations among, of those
// there are (answering) on these cores: three times its share, so that
// the cores that searches ended leave idle are taken by the searches still
// going on as their next iteration starts, where one each left the last
// of a batch on one core (doc/performance.md).
int ShareOf(int cores, int answering) {
  constexpr int kOver = 3;
  return std::min(cores, std::max(1, kOver * cores / std::max(1, answering)));
}

// The lines in flight and the threads that answer them. Line k of the
// input's patterns (counted from 0, as read) is held at ring[k % size] from
// when it is read until it is written.
class Flight {
 public:
  Flight(const SearchedLines& how, Console& console)
      : how_(how),
        console_(console),
        ring_(4 * static_cast<std::size_t>(std::max(1, how.searches))),
        done_(ring_.size(), 0) {
    if (how.progress) show_ = how.progress->SearchCallback();
  }

  SearchedEnd Run();

 private:
  using Lock = std::unique_lock<std::mutex>;
  std::size_t At(std::int64_t k) const { return static_cast<std::size_t>(k) % ring_.size(); }
  // Answers line k, which is taken (taken_ is past it), lock_ held on
  // entry and exit but not while the search goes on.
  void Answer(std::int64_t k, Lock& lock);
  void Work();
  // Writes the lines answered from the first not written on, in order, up
  // to the first not answered or stopped.
  void WriteAnswered(Lock& lock);
  // Reads the next line into the ring; false at the input's end.
  bool ReadLine(Lock& lock);
  // Whether the next line is to be read now.
  bool MayRead(bool ended) const;
  void StartThreads();

  const SearchedLines& how_;
  Console& console_;
  OnSearchProgress show_;
  std::mutex state_;
  std::condition_variable to_answer_;  // a line was read, or the threads are to end
  std::condition_variable answered_;   // a line was answered, or a thread ended
  std::vector<SearchedLine> ring_;
  std::vector<char> done_;  // for each place of the ring, whether its line is answered
  std::int64_t read_ = 0;   // the lines read
  std::int64_t taken_ = 0;  // the lines taken to be answered
  std::int64_t written_ = 0;
  int answering_ = 0;  // the searches going on
  int threads_ = 0;    // the threads answering
  bool closing_ = false;
  std::atomic<int> share_{1};          // the threads of each search's next iteration (ShareOf)
  std::atomic<bool> halt_{false};      // what every search in flight watches
  std::atomic<std::int64_t> head_{0};  // the line next to be written: its search shows its progress
  std::mutex shown_;                   // standard error's progress line, and the writing of lines
  std::exception_ptr failed_;
  bool refused_ = false;
  // Where the input's lines are read.
  int c_ = 0;
  long long number_ = 0;
  PatternLine line_;
};

void Flight::Answer(std::int64_t k, Lock& lock) {
  SearchedLine& line = ring_[At(k)];
  if (halt_.load()) {
    line.stopped = true;
  } else {
    answering_++;
    share_.store(ShareOf(how_.cores, answering_));
    lock.unlock();
    OnSearchProgress on_step;
    if (show_)
      on_step = [this, k](const SearchProgress& step) {
        // A build of the deep databases, which the lines after wait for
        // too, is told from any line's search.
        if (step.database == 0 && head_.load(std::memory_order_relaxed) != k) return;
        const std::lock_guard<std::mutex> shown(shown_);
        show_(step);
      };
    std::exception_ptr failed;
    try {
      how_.answer(line, &share_, &halt_, on_step);
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    answering_--;
    share_.store(ShareOf(how_.cores, answering_));
    if (failed) {
      // The lines from this one on are not written; the failure is thrown
      // again once every thread is done.
      if (!failed_) failed_ = failed;
      line.stopped = true;
      halt_.store(true);
    }
  }
  done_[At(k)] = 1;
  answered_.notify_all();
}

void Flight::Work() {
  Lock lock(state_);
  for (;;) {
    to_answer_.wait(lock, [this] { return closing_ || taken_ < read_; });
    if (taken_ == read_) break;
    const std::int64_t k = taken_++;
    // A line that is no pattern was done as it was read.
    if (done_[At(k)] == 0) Answer(k, lock);
  }
  threads_--;
  answered_.notify_all();
}

void Flight::WriteAnswered(Lock& lock) {
  bool wrote = false;
  while (written_ < read_ && done_[At(written_)] != 0 && !ring_[At(written_)].stopped) {
    const SearchedLine& line = ring_[At(written_)];
    lock.unlock();
    {
      const std::lock_guard<std::mutex> shown(shown_);
      if (how_.progress) how_.progress->Done();
      if (how_.write(line)) refused_ = true;
    }
    lock.lock();
    written_++;
    head_.store(written_);
    wrote = true;
  }
  if (!wrote) return;
  lock.unlock();
  console_.out.flush();
  lock.lock();
}

bool Flight::ReadLine(Lock& lock) {
  lock.unlock();
  std::streambuf& in = *console_.in.rdbuf();
  bool got = false;
  do {
    got = ReadPatternLine(in, c_, line_, false, how_.shape);
    number_++;
  } while (got && line_.kind == PatternLine::Skipped);
  lock.lock();
  if (!got) return false;
  const std::size_t at = At(read_);
  SearchedLine& line = ring_[at];
  line = SearchedLine{};
  line.number = number_;
  if (line_.kind == PatternLine::Bad)
    line.bad = line_.fault;
  else
    line.P = line_.numbers.P;
  done_[at] = line_.kind == PatternLine::Bad ? 1 : 0;
  // Taken once the lines there are are read: see Answer.
  read_++;
  return true;
}

void Flight::StartThreads() {
  for (int i = 0; i < how_.searches; i++) {
    {
      const std::lock_guard<std::mutex> lock(state_);
      threads_++;
    }
    // A pointer, which the task holds in itself (threads/threads.h).
    if (!RunOnPool([flight = this] { flight->Work(); })) {
      const std::lock_guard<std::mutex> lock(state_);
      threads_--;
    }
  }
}

bool Flight::MayRead(bool ended) const {
  // A read waits only where no answer is to come meanwhile.
  return !ended && !halt_.load() && static_cast<std::size_t>(read_ - written_) < ring_.size() &&
         (written_ == read_ || InputWaits(*console_.in.rdbuf()));
}

SearchedEnd Flight::Run() {
  StartThreads();
  SearchedEnd end;
  bool ended = false;
  Lock lock(state_);
  for (;;) {
    WriteAnswered(lock);
    const bool signalled = how_.signalled && how_.signalled->load();
    if (signalled || !console_.out) halt_.store(true);
    if (ended && written_ == read_) break;
    // Once halted, every search in flight stops: then the lines answered
    // before the first stopped are written, and nothing after.
    if (halt_.load() && taken_ == read_ && answering_ == 0) {
      WriteAnswered(lock);
      end.stopped = signalled;
      break;
    }
    if (MayRead(ended)) {
      ended = !ReadLine(lock);
    } else if (threads_ == 0 && taken_ < read_) {
      // No thread would start: the lines are answered here, one by one.
      const std::int64_t k = taken_++;
      if (done_[At(k)] == 0) Answer(k, lock);
    } else {
      // Input that comes while the searches go on is seen within moments.
      to_answer_.notify_all();
      answered_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  closing_ = true;
  to_answer_.notify_all();
  answered_.wait(lock, [this] { return threads_ == 0; });
  if (failed_) std::rethrow_exception(failed_);
  end.refused = refused_;
  return end;
}

}  // namespace

SearchedEnd AnswerSearchedLines(const SearchedLines& how, Console& console) {
  Flight flight(how, console);
  return flight.Run();
}

}  // namespace solver
