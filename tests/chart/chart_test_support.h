// Test helper: puts the chart globals and the session fields the reader reads back to a clean state.
#pragma once
#include <cstring>

#include "chart/chart.h"
#include "chart/midi_reader.h"

inline void clear_chart_state() {
  std::memset(charts, 0, sizeof charts);
  for (PlayerState& p : players) {
    p.notes_total = 0;
    p.phrase_index = 0;
    p.phrase_notes_left = 0;
  }
  session.rhythm_part = 0;
  session.two_players = 0;
  session.cooperative = 0;
  session.three_key = 0;
  chart_end_row = 0;
  chart_part_mask = 0;
  phrase_seed = PHRASE_SEED_START;
}
