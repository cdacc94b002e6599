// The play frame's drawing in its order: background, stage, necks, notes, strike buttons, HUD; it reads the records only.
#include "gameplay/play_screen.h"

#include "chart/chart.h"
#include "core/game_state.h"
#include "gameplay/neck_drawing.h"
#include "render/projection.h"
#include "render/text.h"

namespace {

constexpr int32_t TOP_VIEW_OFFSET = 10;      // view row 0 is chart row K + 10
constexpr int32_t NECK_SEGMENTS = 17;        // view rows 0..16
constexpr int32_t BEAT_BAR_ROWS = 15;        // view rows 0..14 may carry a beat bar
constexpr int32_t BEAT_ROW_MASK = 3;         // a beat bar on every chart row that is 3 modulo 4
constexpr int32_t FRET_STRING_FAR = 272;
constexpr int32_t FRET_STRING_NEAR = 0;
constexpr int32_t ROW_SIXTEENTHS = 16;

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

void clear_frame() {
  clear_background(play_clear_colour);
  set_depth_test(0);
  set_smooth_shading(1);
  reset_text_state();
  batch_count = 0;
}

PlayerView player_view(int32_t p) {
  PlayerView view{};
  const NeckPosition neck = neck_position(p);
  int32_t frac = neck.frac;
  view.top_row = neck.row + TOP_VIEW_OFFSET;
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

}  // namespace

void draw_play_screen() {
  set_depth_test(0);
  const int32_t k1 = neck_position(0).row;
  const int32_t shown = shown_players();
  clear_frame();
  PlayerView views[PLAYER_COUNT] = {player_view(0), player_view(1)};

  draw_stage(STAGE_DISTANCE);
  if (k1 < chart_end_row.load()) draw_stage_lights(STAGE_LIGHTS_DISTANCE);
  set_depth_test(1);

  for (int32_t p = 0; p < shown; ++p) draw_neck(p, views[p]);
  for (int32_t p = 0; p < shown; ++p) draw_strings(p);
  set_depth_test(1);
  for (int32_t p = 0; p < shown; ++p) draw_notes(p, views[p]);

  set_depth_test(1);
  for (int32_t p = 0; p < shown; ++p) draw_strike_buttons(p);
  set_smooth_shading(0);
  set_depth_test(0);
  draw_play_hud();
}
