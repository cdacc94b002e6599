// The perfect player: the judging window from the judge's row pointers, and the keys it holds.
#include "tests/gameplay/play_frames/autoplay.h"

#include <algorithm>

#include "chart/chart.h"
#include "core/game_state.h"
#include "gameplay/play_screen.h"
#include "tests/input/scripted_input_source.h"

namespace {

constexpr int32_t PICK_BINDING = 5;       // key_bindings entry of the Pick key
constexpr int32_t BOTH_SLOTS_BELOW = -8;  // a saved fraction offset below this: row K-3 counts too

// What tells one frame's poll from the next; a second poll in the same frame repeats the keys.
struct Moment {
  const uint16_t* judge_rows = nullptr;
  int32_t row = -1, frac = -1, ticks = -1;
  bool operator==(const Moment&) const = default;
};

struct Player {
  int32_t p = -1;
  Moment seen;
  uint32_t frets = 0;  // bit f: fret f + 1 held
  bool pick = false;
  int32_t strummed_row = -1;
  int32_t strums = 0;
};
Player player;

bool is_head(int32_t cell) { return cell == CELL_HOLD_HEAD || cell == CELL_STRUM_HEAD; }
bool is_held_note(int32_t cell) { return cell == CELL_SUSTAIN || cell == CELL_PLAYED || is_head(cell); }

int32_t cell_at(int32_t row, int32_t f) {
  return row >= 0 && row <= CHART_LAST_ROW ? row_cell(charts[player.p].rows[row], f) : CELL_EMPTY;
}

bool has_strum_head(int32_t row) {
  for (int32_t f = 0; f < FRET_COUNT; ++f)
    if (cell_at(row, f) == CELL_STRUM_HEAD) return true;
  return false;
}

// Frets with a wanted cell in rows first..last.
uint32_t frets_with(int32_t first, int32_t last, bool (*wanted)(int32_t)) {
  uint32_t frets = 0;
  for (int32_t row = first; row <= last; ++row)
    for (int32_t f = 0; f < FRET_COUNT; ++f)
      if (wanted(cell_at(row, f))) frets |= 1u << f;
  return frets;
}

// The keys for this frame. A strum must find a head on every held fret, or the frets without
// one count as a bad strum: so a strum holds the frets of the heads alone, and sustains held
// across it are let go.
void decide() {
  const PlayerState& pl = players[player.p];
  bool pick_was_down = player.pick;
  player.pick = false;
  if (!pl.judge_rows || session.paused.load()) {
    player.frets = 0;
    return;
  }
  // The judge's window: rows K-2 and K-1 of the previous frame, and K-3 at fractions 0..7.
  int32_t k3 = static_cast<int32_t>(pl.judge_rows - charts[player.p].rows);
  int32_t offset = player.p == 0 ? p1_frac_offset : p2_frac_offset;
  int32_t first = offset < BOTH_SLOTS_BELOW ? k3 : k3 + 1;
  int32_t last = k3 + 2;
  // A head is strummed as soon as it enters the window, so that a frame or two lost on a loaded
  // machine cannot carry it past the window unplayed.
  if (!pick_was_down) {
    for (int32_t row = std::max(first, player.strummed_row + 1); row <= last; ++row) {
      if (!has_strum_head(row)) continue;
      player.frets = frets_with(first, last, is_head);
      player.pick = true;
      player.strummed_row = row;
      ++player.strums;
      return;
    }
  }
  player.frets = frets_with(first, last, is_held_note);
}

void set_keys() {
  const int32_t* keys = settings.key_bindings[player.p];
  for (int32_t f = 0; f < FRET_COUNT; ++f) scripted_set_key(keys[f], (player.frets >> f) & 1);
  scripted_set_key(keys[PICK_BINDING], player.pick);
}

void on_poll() {
  const PlayerState& pl = players[player.p];
  Moment now{pl.judge_rows, pl.chart_row.load(), pl.chart_row_frac.load(), session.play_ticks.load()};
  if (!(now == player.seen)) {
    player.seen = now;
    decide();
  }
  set_keys();
}

}  // namespace

void autoplay_start(int32_t p) {
  player = Player{};
  player.p = p;
  scripted_input_on_poll = on_poll;
}

void autoplay_stop() {
  scripted_input_on_poll = nullptr;
  if (player.p < 0) return;
  player.frets = 0;
  player.pick = false;
  set_keys();
}

int32_t autoplay_strums() { return player.strums; }
