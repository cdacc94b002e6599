// The play frame's update step: judging and its requests, the partner's state, crowd timers, view rows, count-in and bonus.
#include "gameplay/play_update.h"

#include <algorithm>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "core/game_state.h"
#include "gameplay/judge.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_screen.h"
#include "gameplay/scoring.h"
#include "input/controller_words.h"
#include "online/game_state_exchange.h"

namespace {

constexpr Colour32 PLAY_BACKGROUND = 0xFF000010;
constexpr Colour32 FADED_BACKGROUND = 0xFF000000;  // plus the fading red channel
constexpr int32_t FADE_STEPS_PER_ROW = 3;          // after the last note row, out of 128
constexpr int32_t FADE_FULL = 128;
constexpr int32_t FADE_RED_DIVIDER = 8;            // 128 steps give red 16 down to 0

constexpr int32_t TOP_VIEW_OFFSET = 10;      // view row 0 is chart row K + 10
constexpr int32_t ROW_K_VIEW = 10;           // view row of chart row K
constexpr int32_t ROW_SIXTEENTHS = 16;
constexpr int32_t TEMPO_FLIP_DONE = 0x80;    // tempo_toggle: the current section already flipped
constexpr int32_t TEMPO_FALLBACK_BIT = 0x80; // without tempo sections: flip every 128 rows
constexpr int32_t COUNT_IN_EXCITES = 4;      // the step that shows "1"

Colour32 frame_clear_colour(int32_t k1) {
  int32_t end_row = chart_end_row.load();
  if (k1 < end_row) return PLAY_BACKGROUND;
  int32_t fade = std::min(FADE_STEPS_PER_ROW * (k1 - end_row), FADE_FULL);
  return FADED_BACKGROUND + static_cast<Colour32>((FADE_FULL - fade) / FADE_RED_DIVIDER);
}

// Flips bit 0 once as each new tempo section reaches the top view row.
void update_tempo_toggle(int32_t top_row) {
  int32_t last = tempo_mark_last;
  int32_t index = tempo_mark_index.load();
  if (last > 1 && index < last) {
    if (top_row >= tempo_marks[index + 1].time_ms / CHART_ROW_MS) {
      tempo_toggle &= ~TEMPO_FLIP_DONE;
      tempo_mark_index = ++index;
    }
    if (tempo_marks[std::max(index - 1, 0)].tempo != tempo_marks[index].tempo) {
      if (!(tempo_toggle & TEMPO_FLIP_DONE)) tempo_toggle ^= 1;
      tempo_toggle |= TEMPO_FLIP_DONE;
    }
  } else {
    tempo_toggle = (top_row & TEMPO_FALLBACK_BIT) ? 1 : 0;
  }
}

// The trails step once per unpaused frame, after that frame was drawn from them.
void shift_whammy_trails() {
  for (PlayerState& pl : players) {
    std::copy_backward(pl.whammy_trail, pl.whammy_trail + WHAMMY_TRAIL_LENGTH - 1,
                       pl.whammy_trail + WHAMMY_TRAIL_LENGTH);
    pl.whammy_trail[0] = 0;
  }
}

// Each new step of the count-in sounds once; the "1" excites the crowd.
void count_in(int32_t k1) {
  if (k1 < 0 || k1 > LEAD_IN_LAST_ROW) return;
  int32_t step = k1 / COUNT_IN_STEP_ROWS;
  if (step > countdown_shown) {
    sfx_requests.fetch_or(SFX_COUNTDOWN);
    countdown_shown = step;
  }
  if (step == COUNT_IN_EXCITES) request_excited_crowd();
}

}  // namespace

void apply_judge_requests(const JudgeRequests& requests) {
  if (session.paused.load() != requests.paused) session.paused = requests.paused;
  if (pause_cursor.load() != requests.pause_cursor) pause_cursor = requests.pause_cursor;
  if (requests.sfx) sfx_requests.fetch_or(requests.sfx);
  if (requests.bad_strum_sound) miss_sound.fetch_and(~MISS_SOUND_IDLE);
  if (requests.other_part_off) other_part_off = 1;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    if (requests.keyboard_wah[p] >= 0) wah_level[p] = requests.keyboard_wah[p];
    if (requests.pad_press_taken[p]) pad_pressed[p] = 0;
  }
  if (requests.send_state) send_game_state();
}

void update_play_frame(const FrameInput& input) {
  if (whammy_shift_due) shift_whammy_trails();
  whammy_shift_due = false;
  if (playing == 1) {
    apply_judge_requests(judge_frame(input));
    if (session.online.load()) receive_game_state();
  }
  clear_judge_pointers();
  update_crowd_timers();

  const int32_t k1 = players[0].chart_row.load();
  play_clear_colour = frame_clear_colour(k1);
  update_tempo_toggle(k1 + TOP_VIEW_OFFSET);
  p1_frac_offset = players[0].chart_row_frac.load() - ROW_SIXTEENTHS;
  p2_frac_offset = players[1].chart_row_frac.load() - ROW_SIXTEENTHS;
  if (k1 >= chart_end_row.load()) check_song_end_crowd();
  stage_lights_row = players[0].view_rows[ROW_K_VIEW];
  prepare_view_rows();
  whammy_shift_due = !session.paused.load();
  playing = 1;

  count_in(k1);
  count_bonus(0);
  if (session.two_players.load()) count_bonus(1);
}

void finish_play_frames() {
  if (whammy_shift_due) shift_whammy_trails();
  whammy_shift_due = false;
}
