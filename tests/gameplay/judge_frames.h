// Test helper: a clean song start, and judged play frames on the scripted controllers as polled.
#pragma once
#include <cstdint>
#include <cstring>

#include "audio/mixer.h"
#include "chart/chart.h"
#include "core/game_state.h"
#include "gameplay/frame_input_reading.h"
#include "gameplay/judge.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_reset.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_update.h"
#include "input/controller_reading.h"
#include "tests/input/scripted_input_source.h"
#include "tests/support/default_settings.h"

// Button bits in the order of the key bindings (and of the pad bindings, which the fixture
// maps to joystick buttons 0..8): frets, Pick (Pick Down), Esc (Pick Up), Up, Down (Start),
// Overdriver.
constexpr uint32_t B_F1 = 0x001, B_F2 = 0x002, B_F3 = 0x004, B_F4 = 0x008, B_F5 = 0x010;
constexpr uint32_t B_PICK = 0x020, B_ESC = 0x040, B_UP = 0x080, B_DOWN = 0x100;
constexpr uint32_t B_START = 0x100, B_OVERDRIVER = 0x200;

// Empty charts with empty phrase tables, default settings and controls, a fresh single-player
// song at normal speed, as the worker's reset and the outer loop's key reset leave it.
inline void start_clean_song() {
  restore_default_settings();
  scripted_input_reset();
  std::memset(charts, 0, sizeof charts);
  for (Chart& c : charts) c.phrases[0][0] = PHRASE_END;
  chart_end_row = CHART_LAST_ROW;
  session.online = 0;
  session.is_server = 0;
  session.two_players = 0;
  session.cooperative = 0;
  session.speed_quarters = 4;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    players[p].phrase_index = 0;
    players[p].phrase_notes_left = 0;
    pad_held[p] = 0;
    pad_pressed[p] = 0;
    wah_level[p] = 0;
    for (int32_t i = 0; i < PAD_BUTTON_BINDING_COUNT; ++i) settings.pad_button_bindings[p][i] = i;
  }
  audio_level_count = 0;
  reset_play_state();
  poll_keyboard(KEYS_RESET);
}

// Holds exactly the given buttons on player p's device from now on.
inline void hold_buttons(int32_t p, uint32_t bits) {
  int32_t device = settings.input_device[p];
  if (device == INPUT_KEYBOARD) {
    for (int32_t i = 0; i < KEY_BINDING_COUNT; ++i) {
      scripted_set_key(settings.key_bindings[p][i], (bits >> i) & 1);
    }
    return;
  }
  int32_t stick = device >= 3 ? 1 - p : p;
  scripted_set_stick_open(stick, true);
  for (int32_t i = 0; i < PAD_BUTTON_BINDING_COUNT; ++i) scripted_set_button(stick, i, (bits >> i) & 1);
}

inline void place_note(int32_t p, int32_t row, int32_t fret, int32_t cell) {
  uint16_t& word = charts[p].rows[row];
  word = static_cast<uint16_t>((word & ~(CELL_MASK << (3 * fret))) | (cell << (3 * fret)));
}

// The view part of a play frame: both local players at row/frac, as the frame driver sets them,
// and the fraction offsets saved for the next judge.
inline void show_position(int32_t row, int32_t frac) {
  clear_judge_pointers();
  for (PlayerState& pl : players) {
    pl.chart_row = row;
    pl.chart_row_frac = frac;
  }
  prepare_view_rows();
  p1_frac_offset = frac - 16;
  p2_frac_offset = frac - 16;
}

// One judged play frame on the polled controllers: the judge on the previous frame's positions,
// its requests, then the new view. A level above 0 is what the audio device left for the judge.
inline void play_frame(int32_t row, int32_t frac, int32_t level = 0) {
  if (level > 0) {
    audio_levels[0] = level;
    audio_level_count = 1;
  }
  playing = 1;  // the song's first frame is behind: the judge runs and the controllers are read
  apply_judge_requests(judge_frame(read_frame_input()));
  show_position(row, frac);
}
