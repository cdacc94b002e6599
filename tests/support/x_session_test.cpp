// X connections of the test support used side by side, one per thread and display, as the
// scripted player's lanes use them.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

// Rounds of open, XTest press and release, close on each thread. Without the support's lock
// around XTest requests and closes, two threads broke the heap within 50 rounds.
constexpr int ROUNDS = 300;

// How many rounds went through before a connection failed.
int open_press_close(const std::string& display) {
  for (int round = 0; round < ROUNDS; ++round) {
    XSide x;
    if (!x.open(display)) return round;
    x.key(XK_F1, true);
    x.key(XK_F1, false);
  }
  return ROUNDS;
}

TEST(XSideThreads, TwoThreadsOpenPressAndCloseTheirOwnConnectionsAtOnce) {
  ASSERT_TRUE(init_x_threads());
  TempFolder logs;
  Xvfb servers[2];
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(servers[i].start(logs.file(("xvfb" + std::to_string(i) + ".log").c_str()), "320x240x24"));
  int rounds[2] = {};
  std::thread first([&] { rounds[0] = open_press_close(servers[0].name()); });
  rounds[1] = open_press_close(servers[1].name());
  first.join();
  EXPECT_EQ(rounds[0], ROUNDS);
  EXPECT_EQ(rounds[1], ROUNDS);
}

}  // namespace
