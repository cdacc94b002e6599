// The reset before each song clears what the last song left and keeps what the chart reader set.
#include <gtest/gtest.h>

#include "chart/chart.h"
#include "core/game_state.h"
#include "gameplay/neck_drawing.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_reset.h"
#include "gameplay/play_screen.h"

namespace {

// Dirties every player, the shared session and the sound and crowd requests with values that
// differ from their start values, calls reset_play_state once and reads everything back. A field
// the reset forgets therefore still shows its dirty value. Two counts must come through unchanged,
// because they are filled in before the reset runs.
TEST(PlayReset, ClearsTheLastSongAndKeepsTheChartCounts) {
  for (PlayerState& p : players) {
    p.score = 999;
    p.streak = 12;
    p.multiplier = 4;
    p.rock_meter = 3;
    p.guitar_muted = 1;
    p.notes_total = 321;
    p.phrase_notes_left = 7;
    p.fret_state[2] = 3;
    p.fret_light[4] = 8;
    p.dead_mask = 0x1F;
    p.hold_hit_mask = 4;
    p.empty_strum_frames = 2;
    p.whammy_trail[31] = 40;
    // Points into the chart, so the null check below proves that no row pointer of the last song
    // is carried over.
    p.judge_rows = &charts[0].rows[10];
    p.view_rows[15] = 7;
  }
  light_timers[11] = 30;
  countdown_shown = 4;
  playing = 1;
  session.paused = 2;
  session.play_ticks = 500;
  sfx_requests = SFX_NOTE_MISSED | SFX_BONUS_TICK;
  miss_sound = 1;
  crowd_boo_ms = CROWD_REQUEST;
  other_part_off = 1;

  reset_play_state();

  for (const PlayerState& p : players) {
    EXPECT_EQ(p.score.load(), 0);
    EXPECT_EQ(p.streak.load(), 0);
    // Multiplier 1 and meter 64 are the start values, so clearing the whole player to zero would
    // fail here.
    EXPECT_EQ(p.multiplier.load(), 1);
    EXPECT_EQ(p.rock_meter.load(), 64);
    EXPECT_EQ(p.guitar_muted.load(), 0);
    EXPECT_EQ(p.notes_total.load(), 321) << "counted by the chart reader before the reset";
    EXPECT_EQ(p.phrase_notes_left.load(), 7) << "set by the chart builder";
    EXPECT_EQ(p.fret_state[2], 0);
    EXPECT_EQ(p.fret_light[4], 0);
    EXPECT_EQ(p.dead_mask, 0u);
    EXPECT_EQ(p.hold_hit_mask, 0u);
    EXPECT_EQ(p.empty_strum_frames, 0);
    EXPECT_EQ(p.whammy_trail[31], 0);
    EXPECT_EQ(p.judge_rows, nullptr);
    EXPECT_EQ(p.view_rows[15], 0);
  }
  EXPECT_EQ(light_timers[11], 0);
  // Zero is no neutral value here: it is what the field holds while the count-in shows its first
  // digit.
  EXPECT_EQ(countdown_shown, -1);
  EXPECT_EQ(playing, 0) << "the first frame of the next song is drawn without judging";
  EXPECT_EQ(session.paused.load(), 0);
  EXPECT_EQ(session.play_ticks.load(), 0);
  EXPECT_EQ(sfx_requests.load(), 0);
  EXPECT_EQ(miss_sound.load(), MISS_SOUND_IDLE) << "no bad-strum sound due";
  EXPECT_EQ(crowd_boo_ms.load(), 0);
  EXPECT_EQ(other_part_off.load(), 0);
}

}  // namespace
