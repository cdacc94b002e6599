// The periodic timer: calls keep coming until stopped, a zero return ends them, and a stalled
// call is not followed by a burst of catch-up calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os_timer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int32_t> calls{0};         // the timer thread
std::atomic<int64_t> call_times_us[4];  // the timer thread: the first calls' times

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

bool wait_for_calls(int32_t n) {
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (calls.load() < n && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return calls.load() >= n;
}

uint32_t count_call(uint32_t interval) {
  ++calls;
  return interval;
}

uint32_t stop_at_first_call(uint32_t) {
  ++calls;
  return 0;
}

// The first call stalls for five intervals.
uint32_t stall_first_call(uint32_t interval) {
  const int32_t n = calls++;
  if (n < 4) call_times_us[n] = now_us();
  if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5 * interval));
  return interval;
}

TEST(PeriodicTimer, CallsUntilStoppedAndNeverAfter) {
  calls = 0;
  ASSERT_EQ(set_periodic_timer(20, count_call), 0);
  ASSERT_TRUE(wait_for_calls(5));
  ASSERT_EQ(set_periodic_timer(0, nullptr), 0);
  const int32_t at_stop = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(calls.load(), at_stop);
}

TEST(PeriodicTimer, AZeroReturnEndsTheCalls) {
  calls = 0;
  ASSERT_EQ(set_periodic_timer(10, stop_at_first_call), 0);
  ASSERT_TRUE(wait_for_calls(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(set_periodic_timer(0, nullptr), 0);
}

TEST(PeriodicTimer, AStalledCallIsNotMadeUpInABurst) {
  calls = 0;
  ASSERT_EQ(set_periodic_timer(20, stall_first_call), 0);
  ASSERT_TRUE(wait_for_calls(4));
  ASSERT_EQ(set_periodic_timer(0, nullptr), 0);
  // After the stall the calls come an interval apart again, not back to back.
  EXPECT_GE(call_times_us[2] - call_times_us[1], 10000);
  EXPECT_GE(call_times_us[3] - call_times_us[2], 10000);
}

}  // namespace
