// The busiest play frame of the largest chart: the chart, the row whose view holds the most
// geometry, and a keyboard player strumming through it.
#include "bench/gameplay/busiest_frame.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "bench/fixture_charts.h"
#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "core/game_state.h"
#include "gameplay/frame_input_reading.h"
#include "gameplay/judge.h"
#include "gameplay/play_reset.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_update.h"
#include "input/controller_reading.h"
#include "input/controller_words.h"
#include "render/renderer.h"

namespace {

// Batch vertices per cell: a gem is three strips of 13 vertex pairs, a tail cell up to three
// quads.
constexpr int32_t GEM_VERTICES = 78;
constexpr int32_t TAIL_VERTICES = 12;
constexpr int32_t TOP_VIEW_OFFSET = 10;  // view row 0 is chart row K + 10
constexpr int32_t JUDGED_ROW_OFFSET = 3; // the judge reads chart row K - 3
constexpr int32_t SAVED_ROWS_BEFORE = 16;
constexpr int32_t SAVED_ROWS_AFTER = 16;
constexpr int32_t SAVED_ROWS = SAVED_ROWS_BEFORE + 1 + SAVED_ROWS_AFTER;
constexpr int32_t TICKS_PER_ROW = 5;     // 20 ms play ticks, 100 ms rows
constexpr int32_t PICK_BINDING = 5;      // key binding order: frets 1-5, Pick, ...

uint16_t saved_rows[PLAYER_COUNT][SAVED_ROWS];

// Two minutes of notes every 100 ms: three-note chords on every third row, sustains on every
// eighth, for both players.
void generate_dense_chart() {
  constexpr int32_t NOTES = 1200;
  constexpr uint32_t TEMPO_US = 500000;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    for (int32_t i = 0; i < NOTES; ++i) {
      const int32_t start_ms = i * CHART_ROW_MS;
      const int32_t duration_ms = i % 8 == 0 ? 4 * CHART_ROW_MS : 0;
      add_note(p, 1 + i % FRET_COUNT, start_ms, duration_ms, TEMPO_US);
      if (i % 3 == 0) {
        add_note(p, 1 + (i + 2) % FRET_COUNT, start_ms, 0, TEMPO_US);
        add_note(p, 1 + (i + 4) % FRET_COUNT, start_ms, 0, TEMPO_US);
      }
    }
  }
}

std::string load_chart(int32_t players_shown) {
  std::memset(static_cast<void*>(charts), 0, sizeof charts);
  for (PlayerState& p : players) p.notes_total = 0;
  session.two_players = players_shown > 1 ? 1 : 0;
  session.cooperative = 0;
  session.rhythm_part = 0;
  session.difficulty = DIFFICULTY_EXPERT;
  session.three_key = 0;
  session.speed_quarters = 4;
  const std::string path = largest_fixture_chart();
  if (!path.empty() && read_midi_notes(path.c_str(), MIDI_SCAN) >= 0 &&
      read_midi_notes(path.c_str(), MIDI_EXPERT) == 0 && chart_end_row.load() > LEAD_IN_ROWS) {
    return std::filesystem::path(path).parent_path().filename().string();
  }
  std::memset(static_cast<void*>(charts), 0, sizeof charts);
  chart_end_row = 0;
  generate_dense_chart();
  return "generated";
}

int32_t view_weight(int32_t k) {
  int32_t weight = 0;
  for (int32_t m = 0; m < VIEW_ROW_COUNT; ++m) {
    const int32_t r = k + TOP_VIEW_OFFSET - m;
    if (r < 1 || r > CHART_LAST_ROW) continue;
    for (int32_t f = 0; f < FRET_COUNT; ++f) {
      const int32_t cell = row_cell(charts[0].rows[r], f);
      if (cell == CELL_HOLD_HEAD || cell == CELL_STRUM_HEAD) weight += GEM_VERTICES;
      if (cell == CELL_SUSTAIN) weight += TAIL_VERTICES;
    }
  }
  return weight;
}

int32_t saved_first_row(const BusiestFrame& frame) { return frame.row - SAVED_ROWS_BEFORE; }

}  // namespace

BusiestFrame prepare_busiest_frame(int32_t players_shown) {
  BusiestFrame frame;
  frame.chart = load_chart(players_shown);
  reset_play_state();
  build_chart();
  poll_keyboard(KEYS_RESET);
  const int32_t end_row = std::min(chart_end_row.load(), CHART_LAST_ROW - SAVED_ROWS_AFTER);
  frame.row = LEAD_IN_ROWS;
  for (int32_t k = LEAD_IN_ROWS; k < end_row; ++k) {
    const int32_t weight = view_weight(k);
    if (weight > frame.weight) {
      frame.weight = weight;
      frame.row = k;
    }
  }
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    std::memcpy(saved_rows[p], &charts[p].rows[saved_first_row(frame)], sizeof saved_rows[p]);
    players[p].chart_row = frame.row;
    players[p].chart_row_frac = 0;
  }
  session.play_ticks = frame.row * TICKS_PER_ROW;
  session.paused = 0;
  // The first frame only draws; the second judges with the pointers the first one set.
  for (int i = 0; i < 2; ++i) {
    rewind_busiest_frame(frame);
    run_play_frame();
  }
  return frame;
}

void rewind_busiest_frame(const BusiestFrame& frame) {
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    std::memcpy(&charts[p].rows[saved_first_row(frame)], saved_rows[p], sizeof saved_rows[p]);
  }
  const uint16_t judged = charts[0].rows[frame.row - JUDGED_ROW_OFFSET];
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    const int32_t cell = row_cell(judged, f);
    bench_hold_key(settings.key_bindings[0][f], cell == CELL_HOLD_HEAD || cell == CELL_STRUM_HEAD);
  }
  bench_hold_key(settings.key_bindings[0][PICK_BINDING], true);
  // Every held key is pressed anew.
  for (uint32_t& prev : keys_prev) prev = 0;
}

void run_play_frame() {
  set_viewport(0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
  clear_screen(play_clear_colour);
  update_play_frame(read_frame_input());
  draw_play_screen();
  flush_batch();
}
