#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The searches of a server whose shape has no table, off the HTTP library's
// threads: a request that asks for one is suspended and queued, the queue's
// thread runs one search at a time (each on every core) and stops it at the
// time limit, and the request is resumed with its reply. So no search holds
// up a request that needs none, none runs for ever, and a request past a
// full queue is told at once that the server is busy.

namespace solver {

class SearchQueue {
 public:
  static constexpr std::size_t kMostWaiting = 8;

  // Does the work, stopping when *stop is set; then its request is resumed.
  using Work = std::function<void(const std::atomic<bool>& stop)>;

  explicit SearchQueue(std::chrono::seconds limit) : limit_(limit) {}
  ~SearchQueue() { Stop(); }
  SearchQueue(const SearchQueue&) = delete;
  SearchQueue& operator=(const SearchQueue&) = delete;
  SearchQueue(SearchQueue&&) = delete;
  SearchQueue& operator=(SearchQueue&&) = delete;

  void Start();
  // Whether the work was taken; not when kMostWaiting wait already, or the
  // queue is stopping.
  bool Offer(Work work);
  // Stops the running work, does every waiting one with its stop set (each
  // then ends at once), and ends the threads.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  void Watch();

  std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a work offered or begun, or the stop
  std::deque<Work> waiting_;      // guarded by mutex_, as is what follows
  bool stopping_ = false;
  bool running_ = false;
  Clock::time_point deadline_{};   // of the running work
  std::atomic<bool> stop_{false};  // the running work's
  std::thread runner_;
  std::thread watcher_;
};

}  // namespace solver
