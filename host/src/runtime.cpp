#include "runtime.hpp"

namespace kavrol::host {

Runtime::~Runtime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void Runtime::spawn(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  ++unfinished_;
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
  } else {
    threads_.emplace_back([this] { work(); });
  }
}

void Runtime::drain() {
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [this] { return unfinished_ == 0; });
}

void Runtime::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // Stopping ends a thread only once nothing is left to run.
    if (queue_.empty()) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job holds is released before it counts as finished
    lock.lock();
    if (--unfinished_ == 0) drained_.notify_all();
  }
}

}  // namespace kavrol::host
