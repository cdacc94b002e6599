// The scoring rules replayed over the judged moments of a plan.
#include "tests/player/score_rules.h"

#include <algorithm>

namespace {

constexpr int32_t NOTE_POINTS = 15;
constexpr int32_t HITS_PER_STEP = 10;
constexpr int32_t MULTIPLIER_MAX = 4;
constexpr int32_t METER_START = 64, METER_MAX = 128, METER_LOW = 32;
// Most frames a sustain can score per row it covers: two slots while the fraction is 0 to 7,
// one after, five frames a row and one more for a resync that repeats a frame.
constexpr int32_t SUSTAIN_SLOT_FRAMES_PER_ROW = 10;

int32_t score_factor(int32_t meter) { return meter >= 49 ? 3 : meter >= 33 ? 2 : 1; }

}  // namespace

Outcome judge_outcome(const std::vector<Judged>& judged, int32_t notes_total, bool training) {
  Outcome o;
  o.notes_total = notes_total;
  int32_t streak = 0, progress = 0, meter = METER_START;
  for (const Judged& j : judged) {
    if (o.fails_at_chart_ms >= 0) break;
    for (int i = 0; i < j.hits; ++i) {
      o.strum_score += NOTE_POINTS * score_factor(meter) * o.final_multiplier;
      ++o.hits;
      o.longest_streak = std::max(o.longest_streak, ++streak);
      if (progress < HITS_PER_STEP) ++progress;
      if (progress >= HITS_PER_STEP && o.final_multiplier < MULTIPLIER_MAX) {
        ++o.final_multiplier;
        if (o.final_multiplier < MULTIPLIER_MAX) progress = 0;
      }
      if (!training) meter = std::min(meter + 1, METER_MAX);
    }
    o.sustain_bound += static_cast<int64_t>(j.sustain_rows) * SUSTAIN_SLOT_FRAMES_PER_ROW * score_factor(meter) *
                       MULTIPLIER_MAX;
    if (j.miss) {
      streak = progress = 0;
      o.final_multiplier = 1;
      if (!training) meter = std::max(meter > METER_LOW ? meter - 4 : meter - 1, 0);
      if (meter < 1) o.fails_at_chart_ms = j.chart_ms;
    }
  }
  o.accuracy = notes_total > 0 ? o.hits * 100 / notes_total : 0;
  return o;
}

int64_t shown_score(int64_t half_points) { return half_points >> 1; }

int stars_for(int32_t accuracy, int players_shown) {
  if (accuracy > 94) return 5;
  if (accuracy > 84) return 4;
  if (accuracy > 65) return 3;
  if (players_shown == 1) return accuracy < 25 ? 1 : 2;
  return accuracy >= 25 ? 2 : accuracy >= 1 ? 1 : 0;
}
