// The thread, semaphore and priority layer: counts, limits, waits and stack sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sys/resource.h>

#include "platform/os_threads.h"

namespace {

TEST(Semaphore, CountsNeverPassTheMaximum) {
  HANDLE s = CreateSemaphore(0, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseSemaphore(s, 1));
  EXPECT_FALSE(ReleaseSemaphore(s, 1)) << "a second release must not queue a second count";
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  // The wait before this one spent the only count, so a refused release that had still queued a
  // count would show up here.
  EXPECT_EQ(WaitForSingleObject(s, 10), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(s));

  // A start count above the maximum and a maximum of zero must both be refused with a null handle.
  EXPECT_EQ(CreateSemaphore(2, 1), nullptr);
  EXPECT_EQ(CreateSemaphore(0, 0), nullptr);
}

struct Handoff {
  HANDLE go;
  HANDLE done;
  std::atomic<int32_t> rounds{0};  // written by the worker thread
  size_t stack_bytes = 0;          // written by the worker thread before its first release
};

// The loop count must match the test's 1000 rounds: with fewer, the test would wait on done for
// ever; with more, the worker would wait on go and never end.
DWORD handoff_worker(void* raw) {
  auto* h = static_cast<Handoff*>(raw);
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &h->stack_bytes);
  pthread_attr_destroy(&attr);
  for (int i = 0; i < 1000; ++i) {
    WaitForSingleObject(h->go, INFINITE);
    h->rounds.fetch_add(1);
    ReleaseSemaphore(h->done, 1);
  }
  return 0;
}

TEST(Thread, HandsOffThroughTwoSemaphoresWithTheAskedStack) {
  Handoff h;
  h.go = CreateSemaphore(0, 1);
  h.done = CreateSemaphore(0, 1);
  HANDLE t = CreateThread(262144, handoff_worker, &h);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(ReleaseSemaphore(h.go, 1));
    ASSERT_EQ(WaitForSingleObject(h.done, INFINITE), WAIT_OBJECT_0);
    // The worker cannot start another round before go is released again, so the count is exact
    // here.
    ASSERT_EQ(h.rounds.load(), i + 1);
  }
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_GE(h.stack_bytes, 262144u);
  EXPECT_LT(h.stack_bytes, 2u * 262144u);
  CloseHandle(t);
  CloseHandle(h.go);
  CloseHandle(h.done);
}

TEST(PriorityClass, RaisesOnlyAsFarAsPermittedAndComesBack) {
  int before = getpriority(PRIO_PROCESS, 0);
  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS));
  int during = getpriority(PRIO_PROCESS, 0);
  EXPECT_LE(during, before);
  // These are nice values, where lower means more priority: without the right to raise it the
  // value may stay as it was, and with it the gain is at most 10.
  EXPECT_GE(during, before - 10);
  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x4000));
}

}  // namespace

namespace {

TEST(WaitOnAddress, WakesOnWakeOrChangeAndTimesOut) {
  std::atomic<int32_t> word{5};
  int32_t seen = 5;
  EXPECT_FALSE(WaitOnAddress(&word, &seen, 4, 10)) << "nothing happened: a time-out";
  int32_t stale = 4;
  EXPECT_TRUE(WaitOnAddress(&word, &stale, 4, INFINITE)) << "the word already differs";
  EXPECT_FALSE(WaitOnAddress(&word, &seen, 8, 10)) << "only 32-bit words";

  HANDLE waker = CreateThread(65536, [](void* raw) -> DWORD {
    auto* w = static_cast<std::atomic<int32_t>*>(raw);
    Sleep(20);
    w->fetch_add(1);
    WakeByAddressAll(w);
    return 0;
  }, &word);
  ASSERT_NE(waker, nullptr);
  // seen is still 5: if the waker has already made the word 6 the wait returns at once, otherwise
  // the wake ends it, so either order works.
  EXPECT_TRUE(WaitOnAddress(&word, &seen, 4, INFINITE));
  EXPECT_EQ(word.load(), 6);
  // The waker uses word on this stack, so it must end before the test returns.
  WaitForSingleObject(waker, INFINITE);
  CloseHandle(waker);
}

// A wait for a thread with a limit returns at the limit while the thread still runs (shutdown
// goes on without a thread stuck in a read), and ends the wait as soon as it is over; a later
// wait finds it ended at once.
TEST(Thread, WaitWithALimitTimesOutWhileTheThreadRuns) {
  std::atomic<int32_t> release{0};
  HANDLE t = CreateThread(65536, [](void* raw) -> DWORD {
    auto* r = static_cast<std::atomic<int32_t>*>(raw);
    while (r->load() == 0) Sleep(1);
    return 0;
  }, &release);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
  release = 1;
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
  CloseHandle(t);
}

}  // namespace
