// The scripted player's song clock against the game's own: the disk driver, the 20 ms timer and
// the play frames simulated over wall time, with the game's real clock step and resync. The
// tool's keys are timed on the clock it follows, so how far that clock runs ahead of the
// position the judge uses is what the strike time is built on.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "audio/mixer.h"
#include "core/frame_clock.h"
#include "core/play_sync.h"
#include "tests/core/playing_clock.h"
#include "tests/player/song_clock.h"

namespace {

struct Pace {
  std::string name;
  bool training;
  double buffer_every_ms;  // the disk driver's pace: its delay, plus any time lost under load
  int lose_every;          // every n-th tick finds the frame still drawing; 0: none lost
};

void PrintTo(const Pace& pace, std::ostream* out) { *out << pace.name; }

class SongClockAgainstGame : public testing::TestWithParam<Pace> {
 protected:
  PlayingClock playing;
};

TEST_P(SongClockAgainstGame, RunsAheadOfTheJudgedPositionByAtMostTwoTicks) {
  const Pace pace = GetParam();
  const AudioDevice device = device_for(pace.training);
  constexpr double TICK_PHASE_MS = 7, TICK_MS = 20, SONG_MS = 9000, SETTLE_MS = 20;
  ResyncRule rule(device);
  long frames_in_file = 0, frames_played = 0;
  double next_buffer = 0, next_tick = TICK_PHASE_MS, block_entered_at = 0;
  int64_t judged = -1;  // the position of the last frame drawn
  int ticks = 0, lost_in_block = 0;  // ticks lost since the audio entered the current block
  long rule_block = 0;
  double most_ahead = 0, least_ahead = 1e9;
  for (double wall = 0; wall < SONG_MS; wall += 1) {
    if (wall >= next_buffer) {
      // The device takes a buffer: the first is silence, which the game does not count.
      if (frames_in_file > 0) {
        frames_played += device.buffer_frames;
        audio_position_ms = static_cast<int32_t>(frames_played * 1000 / device.rate);
      }
      frames_in_file += device.buffer_frames;
      rule.grown(frames_in_file, wall);
      next_buffer += pace.buffer_every_ms;
    }
    if (wall >= next_tick) {
      next_tick += TICK_MS;
      const bool drawing = pace.lose_every > 0 && ++ticks % pace.lose_every == 0;
      frame_flags = drawing ? FRAME_DRAWING : FRAME_WAITING;
      frame_clock_tick(20);
      if (drawing) ++lost_in_block;
      if (WaitForSingleObject(frame_tick, 0) == WAIT_OBJECT_0)
        judged = song_time_from_audio(audio_position_ms.load(), 2000);
    }
    if (judged < 0) continue;
    const double ahead = rule.at(wall) - static_cast<double>(judged);
    least_ahead = std::min(least_ahead, ahead);
    if (static_cast<long>(rule.at(wall) / 2000) != rule_block) {
      rule_block = static_cast<long>(rule.at(wall) / 2000);
      block_entered_at = wall;
      lost_in_block = 0;  // the game's resync makes up for the ticks lost before it
    }
    if (last_resync_block != rule_block) {
      // The game's next frame resyncs: one tick, or later by the ticks lost meanwhile.
      EXPECT_LE(wall - block_entered_at, SETTLE_MS + TICK_MS * lost_in_block) << pace.name << " at wall " << wall;
    } else {
      EXPECT_LE(ahead, 2 * TICK_MS + TICK_MS * lost_in_block) << pace.name << " at wall " << wall << " ms";
      most_ahead = std::max(most_ahead, ahead - TICK_MS * lost_in_block);
    }
  }
  EXPECT_GE(least_ahead, -1) << pace.name << ": the clock fell behind the game's";
  EXPECT_GT(most_ahead, TICK_MS) << pace.name << ": the bound is not reached, so it proves little";
  EXPECT_GE(last_resync_block, 4) << pace.name << ": the game resynced too seldom to show anything";
}

// The delays are what the player sets (a buffer's length in whole ms); 3 % slower is the disk
// driver seen on a heavily loaded machine.
INSTANTIATE_TEST_SUITE_P(Paces, SongClockAgainstGame,
                         testing::Values(Pace{"fast", false, 46, 0}, Pace{"slow", false, 46.44 * 1.03, 0},
                                         Pace{"losing_ticks", false, 47, 7},
                                         Pace{"training", true, 30, 0},
                                         Pace{"training_slow", true, 30.96 * 1.03, 11}),
                         [](const testing::TestParamInfo<Pace>& info) { return info.param.name; });

}  // namespace
