// The scripted player's song clock against the game's own: the disk driver, the 20 ms timer and
// the play frames simulated over wall time, with the game's real clock step and resync. The
// tool's keys are timed on the clock it follows, so how far that clock runs ahead of the
// position the judge uses is what the strike time is built on. And the clock that follows the
// music in a disk file, whatever silence the device took before the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <ostream>
#include <string>

#include "audio/mixer.h"
#include "core/frame_clock.h"
#include "core/play_sync.h"
#include "program/frame_tick.h"
#include "tests/core/playing_clock.h"
#include "tests/player/song_clock.h"
#include "tests/support/temp_folder.h"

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
      rule.grown(frames_played, wall);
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

struct Opening {
  std::string name;
  bool slow_audio;
  int silent_buffers;  // device buffers of silence before the music: the device asked before the
                       // worker had queued a buffer, or SDL took one while still paused
};

void PrintTo(const Opening& opening, std::ostream* out) { *out << opening.name; }

class MusicInTheDiskFile : public testing::TestWithParam<Opening> {};

// The device's file grows by a buffer at a time: the silence, the 5 s lead-in, then a tone that
// sounds from its first frame. At each resync the clock stands where the game's does, from the
// music frames the device took, whatever silence came before them.
TEST_P(MusicInTheDiskFile, ResyncsOnTheMusicTheDeviceTook) {
  const Opening opening = GetParam();
  const AudioDevice device = device_for(false, opening.slow_audio);
  const MusicFollowing following{.recording_goes_on = false};
  constexpr double RESYNC_MS = 2000, TICK_MS = 20, SONG_MS = 9000;
  TempFolder folder;
  const std::string file = folder.file("audio.raw");
  SongClock clock(file, device, following);
  clock.restart();
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::vector<int16_t> buffer(2 * static_cast<size_t>(device.buffer_frames));
  long music = 0, last_block = -1;
  int resyncs = 0;
  for (int b = 0; music * 1000.0 / device.rate < following.lead_in_frames * 1000.0 / device.rate + SONG_MS; ++b) {
    const bool silent = b < opening.silent_buffers;
    for (int f = 0; f < device.buffer_frames; ++f) {
      const bool tone = !silent && music + f >= following.lead_in_frames;
      buffer[2 * f] = buffer[2 * f + 1] = tone ? 6000 : 0;
    }
    ASSERT_EQ(std::fwrite(buffer.data(), 2, buffer.size(), out), buffer.size());
    ASSERT_EQ(std::fflush(out), 0);
    if (!silent) music += device.buffer_frames;
    const double now = clock.now_ms();
    if (music <= following.lead_in_frames) {
      EXPECT_EQ(now, -1) << "buffer " << b << ": a clock before the music";
      continue;
    }
    const double music_ms = music * 1000.0 / device.rate;
    const long block = static_cast<long>(music_ms / RESYNC_MS);
    if (block == last_block) continue;
    // The growth that resyncs: the game's position, the first one the count itself.
    const double expected = last_block < 0 ? music_ms
                                           : block * RESYNC_MS + std::floor((music_ms - block * RESYNC_MS) / TICK_MS) * TICK_MS;
    EXPECT_DOUBLE_EQ(now, expected) << "buffer " << b;
    last_block = block;
    ++resyncs;
  }
  std::fclose(out);
  EXPECT_GE(resyncs, 4) << "too few resyncs to show anything";
}

INSTANTIATE_TEST_SUITE_P(Openings, MusicInTheDiskFile,
                         testing::Values(Opening{"fast_music_first", false, 0}, Opening{"fast_one_silent", false, 1},
                                         Opening{"slow_music_first", true, 0}, Opening{"slow_one_silent", true, 1},
                                         Opening{"slow_two_silent", true, 2}),
                         [](const testing::TestParamInfo<Opening>& info) { return info.param.name; });

}  // namespace
