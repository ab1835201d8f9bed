// The worker threads: a job waiting on something never holds up the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "runtime.hpp"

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

}  // namespace
}  // namespace kavrol::host
