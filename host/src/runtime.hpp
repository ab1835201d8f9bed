// The worker threads that run the commands which must not block the window.
// A job never waits for a free thread: when every thread is busy (a print job
// waiting on a slow printer), a new one is started. Every job accepted is run:
// leaving the program waits for them (drain, and the destructor).
#pragma once

#include <condition_variable>
#include <cstddef>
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
  // Runs every job not yet started, waits for all of them, then ends the threads.
  ~Runtime();

  void spawn(std::function<void()> job);

  // Returns once every job spawned before the call has run. Never call it from
  // a job: it would wait for itself.
  void drain();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t unfinished_ = 0;  // spawned and not yet run to the end
  bool stopping_ = false;
};

}  // namespace kavrol::host
