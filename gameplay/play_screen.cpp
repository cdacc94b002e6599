// The play frame in its order: judge, crowd timers, background, tempo toggle, stage, view rows, necks, notes, strike buttons, HUD.
#include "gameplay/play_screen.h"

#include <algorithm>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "core/game_state.h"
#include "gameplay/judge.h"
#include "gameplay/neck_drawing.h"
#include "gameplay/scoring.h"
#include "online/game_state_exchange.h"
#include "render/projection.h"
#include "render/text.h"

namespace {

constexpr Colour32 PLAY_BACKGROUND = 0xFF000010;
constexpr Colour32 FADED_BACKGROUND = 0xFF000000;  // plus the fading red channel
constexpr int32_t FADE_STEPS_PER_ROW = 3;          // after the last note row, out of 128
constexpr int32_t FADE_FULL = 128;
constexpr int32_t FADE_RED_DIVIDER = 8;            // 128 steps give red 16 down to 0

constexpr int32_t TOP_VIEW_OFFSET = 10;      // view row 0 is chart row K + 10
constexpr int32_t NECK_SEGMENTS = 17;        // view rows 0..16
constexpr int32_t BEAT_BAR_ROWS = 15;        // view rows 0..14 may carry a beat bar
constexpr int32_t BEAT_ROW_MASK = 3;         // a beat bar on every chart row that is 3 modulo 4
constexpr int32_t FRET_STRING_FAR = 272;
constexpr int32_t FRET_STRING_NEAR = 0;
constexpr int32_t ROW_SIXTEENTHS = 16;

constexpr int32_t TEMPO_FLIP_DONE = 0x80;    // tempo_toggle: the current section already flipped
constexpr int32_t TEMPO_FALLBACK_BIT = 0x80; // without tempo sections: flip every 128 rows

constexpr float BIAS_NECK = 0.0f;
constexpr float BIAS_BEAT_BARS = 0.5f;
constexpr float BIAS_STRINGS = 20.0f;
constexpr float BIAS_NOTES = 30.0f;
constexpr float BIAS_BUTTONS_MUTED = 20.0f;
constexpr float BIAS_BUTTONS = 30.0f;

constexpr int32_t GEM_RINGS_RECOMPUTE = 3;

// Both players' per-frame figures: top view row, fraction offset and view-row distances.
struct PlayerView {
  int32_t top_row;
  int32_t frac_offset;
  int32_t distance[VIEW_ROW_COUNT + 1];
};

int32_t shown_players() { return session.two_players.load() ? PLAYER_COUNT : 1; }

// Player 1 in the left half (the full screen with one player), player 2 in the right half.
int projection_view(int32_t p) { return p == 0 ? 2 : 3; }

void clear_frame(int32_t k1) {
  int32_t end_row = chart_end_row.load();
  if (k1 < end_row) {
    play_clear_colour = PLAY_BACKGROUND;
  } else {
    int32_t fade = std::min(FADE_STEPS_PER_ROW * (k1 - end_row), FADE_FULL);
    play_clear_colour = FADED_BACKGROUND + static_cast<Colour32>((FADE_FULL - fade) / FADE_RED_DIVIDER);
  }
  clear_background(play_clear_colour);
  set_depth_test(0);
  set_smooth_shading(1);
  reset_text_state();
  batch_count = 0;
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

PlayerView player_view(int32_t p) {
  PlayerView view{};
  int32_t frac = players[p].chart_row_frac.load();
  view.top_row = players[p].chart_row.load() + TOP_VIEW_OFFSET;
  view.frac_offset = frac - ROW_SIXTEENTHS;
  for (int32_t m = 0; m <= VIEW_ROW_COUNT; ++m) view.distance[m] = ROW_SIXTEENTHS * (ROW_SIXTEENTHS - m) - frac;
  return view;
}

void draw_neck(int32_t p, const PlayerView& view) {
  bind_neck_texture();
  set_depth_test(0);
  for (int32_t k = 0; k < NECK_SEGMENTS; ++k)
    draw_neck_segment(p, view.distance[k], view.top_row - k, k == 0 ? view.frac_offset : 0, k);
  set_blend(0);
  depth_bias = BIAS_NECK;
  flush_3d_batch(projection_view(p));
  set_blend(1);
  for (int32_t k = 0; k < BEAT_BAR_ROWS; ++k)
    if (((view.top_row - k) & BEAT_ROW_MASK) == BEAT_ROW_MASK) draw_beat_bar(view.distance[k], p);
  depth_bias = BIAS_BEAT_BARS;
  flush_3d_batch(projection_view(p));
}

void draw_strings(int32_t p) {
  for (int32_t f = 1; f <= FRET_BUTTONS; ++f) draw_fret_string(f, FRET_STRING_FAR, FRET_STRING_NEAR);
  depth_bias = BIAS_STRINGS;
  flush_3d_batch(projection_view(p));
}

void draw_notes(int32_t p, const PlayerView& view) {
  if (p == 0) gem_rings_dirty = GEM_RINGS_RECOMPUTE;
  draw_note_rows(p, view.distance, view.frac_offset);
  draw_sparkle(p);
  depth_bias = BIAS_NOTES;
  flush_3d_batch(projection_view(p));
}

void draw_strike_buttons(int32_t p) {
  const PlayerState& pl = players[p];
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) draw_strike_button(pl.fret_look[f] + f + 1, STRIKE_DISTANCE, p);
  depth_bias = pl.guitar_muted.load() ? BIAS_BUTTONS_MUTED : BIAS_BUTTONS;
  flush_3d_batch(projection_view(p));
}

void shift_whammy_trails() {
  for (PlayerState& pl : players) {
    std::copy_backward(pl.whammy_trail, pl.whammy_trail + WHAMMY_TRAIL_LENGTH - 1,
                       pl.whammy_trail + WHAMMY_TRAIL_LENGTH);
    pl.whammy_trail[0] = 0;
  }
}

}  // namespace

void draw_play_screen() {
  if (playing == 1) {
    judge_frame(p1_frac_offset, p2_frac_offset);
    if (session.online.load()) receive_game_state();
  }
  clear_judge_pointers();
  set_depth_test(0);
  update_crowd_timers();

  const int32_t k1 = players[0].chart_row.load();
  const int32_t shown = shown_players();
  clear_frame(k1);
  PlayerView views[PLAYER_COUNT] = {player_view(0), player_view(1)};
  update_tempo_toggle(views[0].top_row);
  p1_frac_offset = views[0].frac_offset;
  p2_frac_offset = views[1].frac_offset;

  draw_stage(STAGE_DISTANCE);
  if (k1 < chart_end_row.load())
    draw_stage_lights(STAGE_LIGHTS_DISTANCE);
  else
    check_song_end_crowd();
  set_depth_test(1);
  prepare_view_rows();

  for (int32_t p = 0; p < shown; ++p) draw_neck(p, views[p]);
  for (int32_t p = 0; p < shown; ++p) draw_strings(p);
  set_depth_test(1);
  for (int32_t p = 0; p < shown; ++p) draw_notes(p, views[p]);
  if (!session.paused.load()) shift_whammy_trails();
  playing = 1;

  set_depth_test(1);
  for (int32_t p = 0; p < shown; ++p) draw_strike_buttons(p);
  set_smooth_shading(0);
  set_depth_test(0);
  draw_play_hud();
}
