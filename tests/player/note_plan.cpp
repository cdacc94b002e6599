// Head rows to timed key actions: which frets each strum holds, how long they stay down, and
// where the misses and empty strums of a bad performance fall.
#include "tests/player/note_plan.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {

constexpr double PASSED_MS = 4 * ROW_MS + 20;  // a row with an unhit head is missed at row K-4

struct Strum {
  int32_t row;
  uint32_t frets;
  bool pick;              // false on a row of hold heads: fretting alone plays them
  int32_t sustain_rows;   // rows of sustain the frets carry
  int32_t last_body;      // the last sustain body row of the frets, or -1
  bool alone = false;     // struck at ALONE_STRIKE_MS
  double at = 0;          // audio ms
  double release_at = 0;  // audio ms: the last sustain has left the window
};

class Planner {
 public:
  Planner(const PlayerKeys& keys, double speed, int player, PlanClock clock)
      : keys_(keys), speed_(speed), player_(player), clock_(clock) {}

  double audio(double chart_ms) const { return chart_ms / speed_; }

  // The frets played on each head row, with the judge's view of hits and misses.
  std::vector<Strum> choose(const PartChart& chart, const Playing& playing, std::vector<Judged>& judged) const {
    std::vector<Strum> strums;
    int note = 0;
    for (size_t i = 0; i < chart.heads.size(); ++i) {
      const HeadRow& h = chart.heads[i];
      Strum s{h.row, 0, h.strum, 0, -1};
      for (int f = 0; f < FRETS; ++f) {
        if (!((h.frets >> f) & 1)) continue;
        ++note;
        const bool skipped = playing.style == Style::NOTHING ||
                             (playing.style == Style::MISS_EVERY && note % playing.every == 0);
        if (skipped) continue;
        s.frets |= 1u << f;
        if (h.sustain_end[f] >= 0) {
          s.sustain_rows += h.sustain_end[f] - h.row + 1;
          s.last_body = std::max(s.last_body, h.sustain_end[f]);
        }
      }
      if (s.frets != h.frets) judged.push_back({static_cast<double>(h.row) * ROW_MS + PASSED_MS, 0, true, 0});
      if (!s.frets) continue;
      const HeadRow* next = i + 1 < chart.heads.size() ? &chart.heads[i + 1] : nullptr;
      s.alone = clock_ == PlanClock::VIRTUAL && next && next->row == h.row + 1 && (next->frets & s.frets) != 0;
      strums.push_back(s);
    }
    // A head in the row right before one struck alone would strike at its moment: it goes alone too.
    for (size_t i = strums.size(); i-- > 1;)
      if (strums[i].alone && strums[i - 1].row + 1 == strums[i].row) strums[i - 1].alone = true;
    for (Strum& s : strums) {
      const double strike = static_cast<double>(s.row) * ROW_MS + (s.alone ? ALONE_STRIKE_MS : STRIKE_MS);
      judged.push_back({strike, std::popcount(s.frets), false, s.sustain_rows});
      s.at = audio(strike);
      s.release_at = s.last_body >= 0 ? audio(static_cast<double>(s.last_body) * ROW_MS + SUSTAIN_TAIL_MS)
                                      : s.at + NOTE_RELEASE_MS;
    }
    return strums;
  }

  Plan play(const PartChart& chart, const Playing& playing) {
    Plan plan;
    const std::vector<Strum> strums = choose(chart, playing, plan.judged);
    int gap = 0;
    for (size_t i = 0; i < strums.size(); ++i) {
      const Strum& s = strums[i];
      const double fret_at = s.at - FRET_LEAD_MS;
      set_frets(fret_at, s.frets, s.row);
      // A strum on a hold head the frets have already played finds no head once that row has
      // left the window: a bad strum that breaks the streak.
      if (s.pick) {
        key(s.at, keys_.pick, true, s.row);
        key(s.at + PICK_HOLD_MS, keys_.pick, false, s.row);
      }
      const double next_fret_at = i + 1 < strums.size() ? strums[i + 1].at - FRET_LEAD_MS
                                                        : std::numeric_limits<double>::infinity();
      double end = std::min(s.release_at, next_fret_at);
      const bool empty_strum = playing.style == Style::EMPTY_STRUMS && i + 1 < strums.size() &&
                               strums[i + 1].at - s.at >= EMPTY_GAP_MS && ++gap % playing.every == 0;
      const double middle = empty_strum ? (s.at + strums[i + 1].at) / 2 : 0;
      if (empty_strum) end = std::min(end, middle - EMPTY_STRUM_FREE_MS);
      if (end < next_fret_at) set_frets(end, 0, s.row);
      if (empty_strum) {
        key(middle, keys_.pick, true, -1);
        key(middle + PICK_HOLD_MS, keys_.pick, false, -1);
        plan.judged.push_back({(middle + 4 * 20) * speed_, 0, true, 0});  // four frames wait for a fret
      }
    }
    std::stable_sort(plan.judged.begin(), plan.judged.end(),
                     [](const Judged& a, const Judged& b) { return a.chart_ms < b.chart_ms; });
    plan.actions = std::move(actions_);
    std::stable_sort(plan.actions.begin(), plan.actions.end(),
                     [](const KeyAction& a, const KeyAction& b) { return a.at_ms < b.at_ms; });
    return plan;
  }

 private:
  void key(double at, unsigned long keysym, bool down, int32_t row) {
    actions_.push_back({at, keysym, down, player_, row});
  }

  // Lets go of the frets not wanted, then presses the new ones.
  void set_frets(double at, uint32_t wanted, int32_t row) {
    for (int f = 0; f < FRETS; ++f)
      if (((held_ >> f) & 1) && !((wanted >> f) & 1)) key(at, keys_.frets[f], false, row);
    for (int f = 0; f < FRETS; ++f)
      if (!((held_ >> f) & 1) && ((wanted >> f) & 1)) key(at, keys_.frets[f], true, row);
    held_ = wanted;
  }

  PlayerKeys keys_;
  double speed_;
  int player_;
  PlanClock clock_;
  uint32_t held_ = 0;
  std::vector<KeyAction> actions_;
};

}  // namespace

Plan plan_part(const PartChart& chart, const PlayerKeys& keys, const Playing& playing, double speed, int player,
               PlanClock clock) {
  return Planner(keys, speed, player, clock).play(chart, playing);
}

std::vector<KeyAction> merge_actions(const Plan& a, const Plan& b) {
  std::vector<KeyAction> all = a.actions;
  all.insert(all.end(), b.actions.begin(), b.actions.end());
  std::stable_sort(all.begin(), all.end(), [](const KeyAction& x, const KeyAction& y) { return x.at_ms < y.at_ms; });
  return all;
}
