// The song clock: timer steps, the hold at 1980 ms, the snap to the audio, rows and sixteenths.
#include <gtest/gtest.h>

#include "audio/mixer.h"
#include "core/frame_clock.h"
#include "core/play_sync.h"
#include "program/frame_tick.h"
#include "tests/core/playing_clock.h"

namespace {

class FrameClock : public testing::Test {
 protected:
  PlayingClock playing;
  // One timer callback; true when it released a frame tick.
  static bool tick() {
    EXPECT_EQ(frame_clock_tick(20), 20u);
    return WaitForSingleObject(frame_tick, 0) == WAIT_OBJECT_0;
  }
};

TEST(ChartPosition, RowsAndSixteenths) {
  struct Case {
    int64_t time_ms;
    int32_t speed_quarters;
    int32_t row, frac;
  } cases[] = {
      {10000, 4, 99, 13},  // 441000 units, rounded down to 440320
      {12345, 4, 123, 4},
      {12345, 3, 92, 6},   // Training
      {0, 4, 0, 0},
  };
  for (const Case& c : cases) {
    ChartPosition p = chart_position(c.time_ms, c.speed_quarters);
    EXPECT_EQ(p.row, c.row) << c.time_ms << " ms x" << c.speed_quarters;
    EXPECT_EQ(p.frac, c.frac) << c.time_ms << " ms x" << c.speed_quarters;
  }
}

TEST_F(FrameClock, AdvancesOnlyWhileWaitingAndHoldsAt1980) {
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(tick());
  EXPECT_EQ(session.song_clock_ms.load(), 1980);
  EXPECT_TRUE(tick());  // the timer runs ahead of the audio: the clock holds
  EXPECT_TRUE(tick());
  EXPECT_EQ(session.song_clock_ms.load(), 1980);
  EXPECT_EQ(session.play_ticks.load(), 101);

  frame_flags = FRAME_DRAWING;  // a frame is being drawn: no tick, no motion
  EXPECT_FALSE(tick());
  EXPECT_EQ(session.play_ticks.load(), 101);
}

TEST_F(FrameClock, PausedOrNotRunningOrBeforeTheSongTheClockStands) {
  session.song_clock_ms = 400;
  session.paused = 1;
  EXPECT_TRUE(tick());
  EXPECT_EQ(session.song_clock_ms.load(), 400);
  session.paused = 0;
  session.song_running = 0;
  EXPECT_TRUE(tick());
  EXPECT_EQ(session.song_clock_ms.load(), 400);
  session.song_running = 1;
  session.song_clock_ms = -20;  // unsigned: huge, never advanced
  EXPECT_TRUE(tick());
  EXPECT_EQ(session.song_clock_ms.load(), -20);
}

TEST_F(FrameClock, ForcedAndOnlineTicksRelease) {
  frame_flags = FRAME_DRAWING;
  force_tick = 1;
  EXPECT_TRUE(tick());
  EXPECT_EQ(force_tick.load(), 0);
  EXPECT_FALSE(tick());
  frame_flags = FRAME_ONLINE_WAIT;
  EXPECT_TRUE(tick());
  EXPECT_TRUE(tick());
  EXPECT_EQ(session.play_ticks.load(), 0);
}

TEST_F(FrameClock, SnapsToTheAudioAtEachNewBlock) {
  last_resync_block = 1;
  session.song_clock_ms = 1980;
  EXPECT_EQ(song_time_from_audio(3990, 2000), 2000 + 1980);  // same block: the timer's clock
  EXPECT_EQ(song_time_from_audio(4000, 2000), 4000);          // block 2: snapped to 0
  EXPECT_EQ(session.song_clock_ms.load(), 0);
  EXPECT_EQ(song_time_from_audio(6059, 2000), 6040);          // rest rounded down to 20 ms
}

}  // namespace
