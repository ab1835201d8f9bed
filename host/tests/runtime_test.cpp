// The worker threads: a job waiting on something never holds up the next one,
// and every job accepted runs, however the program leaves.
#include "runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace kavrol::host {
namespace {

TEST(Runtime, BusyThreadsNeverDelayANewJob) {
  Runtime runtime;
  std::promise<void> released;
  std::promise<int> second;
  std::shared_future<void> release = released.get_future().share();
  // The first job waits for the second: with one shared thread this would never end.
  std::promise<void> firstDone;
  runtime.spawn([release, &firstDone] {
    release.wait();
    firstDone.set_value();
  });
  runtime.spawn([&second, &released] {
    second.set_value(2);
    released.set_value();
  });
  // A hang guard, not a speed check.
  auto firstFuture = firstDone.get_future();
  ASSERT_EQ(firstFuture.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(second.get_future().get(), 2);
}

// A slow job (waiting for the last one to open its gate) with many quick jobs
// spawned behind it.
struct SlowAndQuickJobs {
  static constexpr int QUICK = 200;
  std::promise<void> opened;
  std::shared_future<void> gate = opened.get_future().share();
  std::atomic<bool> slowSawTheGate{false};
  std::atomic<int> quickRan{0};

  void spawnInto(Runtime& runtime) {
    // A hang guard, not a speed check: a dropped opener must fail the test, not hang it.
    runtime.spawn([this] { slowSawTheGate = gate.wait_for(std::chrono::seconds(30)) == std::future_status::ready; });
    for (int i = 0; i < QUICK; ++i) runtime.spawn([this] { ++quickRan; });
    runtime.spawn([this] { opened.set_value(); });
  }
};

TEST(Runtime, EveryAcceptedJobRunsBeforeTheRuntimeEnds) {
  SlowAndQuickJobs jobs;
  {
    Runtime runtime;
    jobs.spawnInto(runtime);
  }
  EXPECT_TRUE(jobs.slowSawTheGate);
  EXPECT_EQ(jobs.quickRan, SlowAndQuickJobs::QUICK);
}

TEST(Runtime, DrainWaitsForEveryJobSpawnedBeforeIt) {
  Runtime runtime;
  SlowAndQuickJobs jobs;
  jobs.spawnInto(runtime);
  runtime.drain();
  EXPECT_TRUE(jobs.slowSawTheGate);
  EXPECT_EQ(jobs.quickRan, SlowAndQuickJobs::QUICK);

  // The runtime goes on accepting work after a drain, and a drain with nothing
  // in flight returns at once.
  std::promise<int> later;
  runtime.spawn([&later] { later.set_value(7); });
  runtime.drain();
  EXPECT_EQ(later.get_future().get(), 7);
  runtime.drain();
}

}  // namespace
}  // namespace kavrol::host
