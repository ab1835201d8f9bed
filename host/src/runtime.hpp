// The worker threads that run the commands which must not block the window.
// A job never waits for a free thread: when every thread is busy (a print job
// waiting on a slow printer), a new one is started.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kavrol::host {

class Runtime {
 public:
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  // Waits for the jobs already started and drops those not yet started.
  ~Runtime();

  void spawn(std::function<void()> job);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kavrol::host
