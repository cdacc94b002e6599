// The play screen's animation, one step per play frame: the flames, the stage lights' timers and the sparkle.
#include "gameplay/play_animation.h"

#include <cstring>

#include "chart/chart.h"
#include "gameplay/play_screen.h"

float flame_angle = 0.0f;
float button_flames[PLAYER_COUNT][FRET_BUTTONS] = {};
int32_t light_timers[STAGE_LIGHT_COUNT] = {};
int32_t light_phase = 0;
uint32_t lights_shown = 0;
Sparkle sparkle;
Sparkle sparkle_shown[PLAYER_COUNT];

namespace {

constexpr float FLAME_STEP = 0.098171875f;  // radians per strike button
constexpr float FLAME_TURN = 6.283f;

constexpr int LIGHT_COUNT = 12;
constexpr int32_t LIGHT_FRAMES = 31;
constexpr uint32_t LIGHT_PHASE_BIT = 9;
constexpr uint32_t LIGHT_BEAT_TICK = 64;
constexpr uint16_t ROW_CELLS = 0x7FFF;  // the five fret cells of a row word
// Frets whose heads in row K light note lights 4 to 7.
constexpr uint32_t NOTE_LIGHT_FRETS[4] = {0b00001, 0b01010, 0b10100, 0b10101};

constexpr int32_t TOP_VIEW_OFFSET = 10;   // view row 0 is chart row K + 10
constexpr int32_t HALF_ROW_DISTANCE = 8;  // a note in the second half of its row
constexpr int32_t SPARKLE_LIFE = 512;     // frames

int32_t shown_players() { return session.two_players.load() ? PLAYER_COUNT : 1; }

// Each strike button drawn turns the flames one step, player 1's five buttons first.
void turn_flames() {
  const bool turning = session.paused.load() == 0;
  const int32_t shown = shown_players();
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
      if (turning && p < shown) {
        flame_angle += FLAME_STEP;
        if (flame_angle >= FLAME_TURN) flame_angle -= FLAME_TURN;
      }
      button_flames[p][f] = flame_angle;
    }
  }
}

bool is_beat_light(int i) { return i == 1 || i == 3 || i == 9 || i == 11; }

bool note_light_has_head(int i, uint16_t row) {
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    if (((NOTE_LIGHT_FRETS[i - 4] >> f) & 1) && row_cell(row, f) >= CELL_PLAYED) return true;
  }
  return false;
}

// A running light counts down; a free one starts on the beat tick (beat lights) or off it (the
// others, note lights only on a head of their frets). Each start puts out lights 0, 2, 8 and 10.
void run_stage_lights() {
  const uint32_t ticks = static_cast<uint32_t>(session.play_ticks.load());
  light_phase = static_cast<int32_t>((ticks >> LIGHT_PHASE_BIT) & 1);
  lights_shown = 0;
  if (neck_position(0).row >= chart_end_row.load()) return;
  const uint16_t row_k = stage_lights_row;
  const int32_t beat = ((row_k & ROW_CELLS) ? 1 : 0) | ((ticks & LIGHT_BEAT_TICK) ? 2 : 0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    if (light_timers[i] > 0) {
      --light_timers[i];
      lights_shown |= 1u << i;
      continue;
    }
    if (is_beat_light(i) != (beat == 2)) continue;
    light_timers[0] = light_timers[2] = light_timers[8] = light_timers[10] = 0;
    if (is_note_light(i) && !note_light_has_head(i, row_k)) continue;
    light_timers[i] = LIGHT_FRAMES;
    lights_shown |= 1u << i;
  }
}

// Heads (hold or strum) in a row word: two or more show a chord bar.
int32_t heads_in(uint16_t row) {
  int32_t heads = 0;
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    const int32_t cell = row_cell(row, f);
    if (cell == CELL_HOLD_HEAD || cell == CELL_STRUM_HEAD) ++heads;
  }
  return heads;
}

// A strum head passing view row 4 (even ticks) or 2 (odd ticks) starts the sparkle when none
// is alive and its row shows no chord bar; the first such fret of the row wins.
void start_sparkle(int32_t p, bool odd_tick) {
  if (sparkle.fret >= 0) return;
  const PlayerState& pl = players[p];
  const NeckPosition neck = neck_position(p);
  const int32_t m = odd_tick ? 2 : 4;
  const uint16_t row = pl.view_rows[m];
  if (neck.row + TOP_VIEW_OFFSET - m > CHART_LAST_ROW || !(row & ROW_CELLS) || heads_in(row) > 1) return;
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    if (row_cell(row, f) != CELL_STRUM_HEAD) continue;
    const int32_t half = ((pl.view_half[m] >> f) & 1) ? HALF_ROW_DISTANCE : 0;
    sparkle = {f + 1, view_row_distance(m, neck.frac) + half, 0};
    return;
  }
}

// Each neck shown may start the sparkle, shows it as it stands and ages it by a frame.
void run_sparkle() {
  const bool odd_tick = (session.play_ticks.load() & 1) != 0;
  const int32_t shown = shown_players();
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    sparkle_shown[p] = {};
    if (p >= shown) continue;
    start_sparkle(p, odd_tick);
    sparkle_shown[p] = sparkle;
    if (sparkle.fret < 0) continue;
    sparkle.age += 1;
    if (sparkle.age >= SPARKLE_LIFE) sparkle.fret = -1;
  }
}

}  // namespace

void update_play_animation() {
  turn_flames();
  run_stage_lights();
  run_sparkle();
}

void reset_play_animation() { std::memset(light_timers, 0, sizeof light_timers); }
