// The play frame's copies of the chart rows around the drawn strike line and the judge's row pointers.
#include <cstdint>

#include "chart/chart.h"
#include "core/game_state.h"
#include "gameplay/judge.h"
#include "gameplay/play_screen.h"
#include "gameplay/scoring.h"

namespace {

constexpr int32_t TOP_VIEW_ROWS = 10;  // view row 0 is chart row K + 10

bool in_chart(int64_t row) { return row >= 0 && row <= CHART_LAST_ROW; }

// View row m of the neck as drawn (row), and the judge's pointers from the judged position.
void copy_view_row(int32_t p, int32_t m, int64_t row, int64_t judged_row) {
  PlayerState& pl = players[p];
  Chart& chart = charts[p];
  // Rows before the chart never activate a phrase.
  if (in_chart(row)) activate_phrases(p, static_cast<int32_t>(row));
  pl.view_half[m] = in_chart(row) ? chart.half_row[row] : 0;
  pl.view_rows[m] = row >= 1 && row <= CHART_LAST_ROW ? chart.rows[row] : 0;
  uint16_t* pointer = in_chart(judged_row) ? &chart.rows[judged_row] : nullptr;
  if (m == JUDGE_VIEW_ROW) pl.judge_rows = pointer;
  if (m == PASSED_VIEW_ROW) pl.passed_row = pointer;
}

}  // namespace

NeckPosition neck_position(int32_t p) {
  const PlayerState& pl = players[p];
  if (neck_lead == 0) return {pl.chart_row.load(), pl.chart_row_frac.load()};
  int64_t sixteenths = int64_t{pl.chart_row.load()} * 16 + pl.chart_row_frac.load() + neck_lead;
  int64_t row = sixteenths >= 0 ? sixteenths / 16 : -((15 - sixteenths) / 16);
  return {static_cast<int32_t>(row), static_cast<int32_t>(sixteenths - row * 16)};
}

void clear_judge_pointers() {
  for (PlayerState& pl : players) {
    pl.judge_rows = nullptr;
    pl.passed_row = nullptr;
  }
}

void prepare_view_rows() {
  int32_t shown = session.two_players ? PLAYER_COUNT : 1;
  for (int32_t m = 0; m < VIEW_ROW_COUNT; ++m) {
    for (int32_t p = 0; p < shown; ++p) {
      copy_view_row(p, m, int64_t{neck_position(p).row} + TOP_VIEW_ROWS - m,
                    int64_t{players[p].chart_row} + TOP_VIEW_ROWS - m);
    }
  }
}
