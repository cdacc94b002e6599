// Note judging: the controls of each local player against the chart rows around the strike line.
#pragma once
#include <cstdint>

constexpr int32_t FRET_HELD = 1;            // fret_state bit 0: the fret button is down
constexpr int32_t FRET_STRUM_PENDING = 2;   // fret_state bit 1: a strum waits to be judged
constexpr int32_t FRET_LIGHT_FRAMES = 8;
constexpr int32_t LEAD_IN_ROWS = 50;
// fret_look bits, read by the strike-button drawing.
constexpr int32_t FRET_LOOK_HELD = 64;
constexpr int32_t FRET_LOOK_LIT = 128;        // the 5 s before the first possible note
constexpr int32_t JUDGE_VIEW_ROW = 13;      // view row of chart row K-3, where judge_rows points
constexpr int32_t PASSED_VIEW_ROW = 14;     // view row of chart row K-4, where passed_row points

// One judging step for every locally played player (main thread). The arguments are each
// player's chart_row_frac - 16 as the previous frame saved it (-16..-1).
void judge_frame(int32_t p1_frac_offset, int32_t p2_frac_offset);

// The play frame's view of the charts (main thread). Drops both players' judge pointers.
void clear_judge_pointers();
// Copies each shown player's view rows K+10 down to K-5 (K = chart_row), activates bonus
// phrases as they come into view, and points judge_rows at row K-3 and passed_row at K-4.
void prepare_view_rows();
