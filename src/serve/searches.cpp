#include "serve/searches.h"

#include <utility>

namespace solver {

void SearchQueue::Start() {
  runner_ = std::thread([this] { Run(); });
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (...) {
    Stop();
    throw;
  }
}

bool SearchQueue::Offer(Work work) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || waiting_.size() >= kMostWaiting) return false;
    waiting_.push_back(std::move(work));
  }
  wake_.notify_all();
  return true;
}

void SearchQueue::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stop_.store(true);
  }
  wake_.notify_all();
  if (runner_.joinable()) runner_.join();
  if (watcher_.joinable()) watcher_.join();
}

void SearchQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    // Once stopping, every waiting work is still done, with its stop set,
    // so that each of their requests is resumed and answered.
    if (waiting_.empty()) return;
    Work work = std::move(waiting_.front());
    waiting_.pop_front();
    running_ = true;
    deadline_ = Clock::now() + limit_;
    if (!stopping_) stop_.store(false);
    lock.unlock();
    wake_.notify_all();
    work(stop_);
    lock.lock();
    running_ = false;
  }
}

void SearchQueue::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (running_ && !stop_.load() && Clock::now() >= deadline_) stop_.store(true);
    // Waits for the running work's deadline, or (none running, or that one
    // stopped already) for the next to begin.
    if (running_ && !stop_.load())
      wake_.wait_until(lock, deadline_);
    else
      wake_.wait(lock);
  }
}

}  // namespace solver
