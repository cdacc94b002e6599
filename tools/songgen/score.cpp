// A demo song in musical time: tempo map, the charted guitar parts and the backing parts.
#include "tools/songgen/score.h"

#include <algorithm>
#include <map>

// Adds up the stretches between tempo changes, which must be in tick order. At 500000 us per
// quarter, 480 ticks add 500 ms.
double tick_ms(const Score& score, uint32_t tick) {
  double ms = 0;
  // MIDI's default tempo holds until the first change.
  uint32_t from = 0, tempo = 500000;
  for (const TempoChange& t : score.tempos) {
    if (t.tick >= tick) break;
    ms += tempo / 1000.0 * (t.tick - from) / TICKS_PER_QUARTER;
    from = t.tick;
    tempo = t.us_per_quarter;
  }
  return ms + tempo / 1000.0 * (tick - from) / TICKS_PER_QUARTER;
}

namespace {

constexpr int EASY = 0, MEDIUM = 1, HARD = 2, EXPERT = 3;
constexpr int OFFBEAT_STRENGTH = 2;
constexpr int MEDIUM_FRETS[FRETS] = {1, 2, 3, 4, 4};
constexpr int EASY_FRETS[FRETS] = {1, 1, 2, 3, 3};

// Beats first, then off-beats, then the rest; sustains before short notes.
int strength(uint32_t tick, uint32_t ticks, uint32_t offbeat) {
  // Counted from tick 0, which finds the beats as long as bars are whole quarter notes long.
  uint32_t in_beat = tick % TICKS_PER_QUARTER;
  int s = in_beat == 0 ? 4 : in_beat == offbeat ? OFFBEAT_STRENGTH : 0;
  return s + (ticks >= TICKS_PER_QUARTER ? 1 : 0);
}

struct Chord {
  uint32_t tick, ticks;
  std::vector<int> frets;  // ascending
};

}  // namespace

std::vector<ChartNote> chart_notes(const std::vector<Note>& part, const ReductionRules& rules, int difficulty) {
  std::map<uint32_t, Chord> chords;
  for (const Note& n : part) {
    if (n.fret == 0) continue;
    // A new entry starts with zero ticks, so the chord ends up with its longest note's length.
    Chord& c = chords[n.tick];
    c.tick = n.tick;
    c.ticks = std::max(c.ticks, n.chart_ticks);
    c.frets.push_back(n.fret);
  }
  std::vector<Chord> kept;
  if (difficulty == EXPERT) {
    for (auto& [tick, c] : chords) kept.push_back(c);
  } else {
    std::vector<Chord> order;
    for (auto& [tick, c] : chords) {
      // A sustain off the grid scores only 1, so HARD drops it too.
      if (difficulty != HARD || strength(c.tick, c.ticks, rules.offbeat) >= OFFBEAT_STRENGTH) order.push_back(c);
    }
    // Among equally strong chords the earlier stays first and wins its place.
    std::stable_sort(order.begin(), order.end(), [&](const Chord& a, const Chord& b) {
      return strength(a.tick, a.ticks, rules.offbeat) > strength(b.tick, b.ticks, rules.offbeat);
    });
    const uint32_t gap = rules.min_gap[difficulty];
    // Greedy choice: a chord is dropped if a stronger or earlier equal one already kept is nearer
    // than gap. With gap 480 and short chords at 0, 240 and 480, the beats go in first and 240
    // falls out.
    for (const Chord& c : order) {
      bool clear = std::none_of(kept.begin(), kept.end(), [&](const Chord& k) {
        return (k.tick > c.tick ? k.tick - c.tick : c.tick - k.tick) < gap;
      });
      if (clear) kept.push_back(c);
    }
    // Chords were kept in order of strength; the chart needs them in time order.
    std::sort(kept.begin(), kept.end(), [](const Chord& a, const Chord& b) { return a.tick < b.tick; });
  }
  std::vector<ChartNote> out;
  for (Chord& c : kept) {
    std::sort(c.frets.begin(), c.frets.end());
    std::vector<int> frets = c.frets;
    // EASY keeps the lowest fret only, so 3+5 becomes fret 2.
    if (difficulty == EASY) frets = {EASY_FRETS[frets.front() - 1]};
    // The outer frets stay: 1+3+5 becomes 1+5.
    if (difficulty != EXPERT && frets.size() > 2) frets = {frets.front(), frets.back()};
    if (difficulty == MEDIUM) {
      for (int& f : frets) f = MEDIUM_FRETS[f - 1];
    }
    // Folding can merge frets: 4+5 on MEDIUM gives 4 twice, charted once. The fold table never
    // decreases, so equal frets are adjacent, as unique needs.
    frets.erase(std::unique(frets.begin(), frets.end()), frets.end());
    for (int f : frets) out.push_back({c.tick, c.ticks, f});
  }
  return out;
}
