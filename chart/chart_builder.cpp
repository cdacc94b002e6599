// Turns raw chart rows into playable ones: three-key fold, hold heads, chord alignment, phrases.
#include <algorithm>

#include "chart/chart.h"

Chart charts[PLAYER_COUNT];
SharedWord chart_end_row{0};
SharedWord phrase_seed{PHRASE_SEED_START};

namespace {

constexpr int32_t HEAD_ROWS_BEFORE_PHRASES = 10;
constexpr int32_t SINCE_PHRASE_START = 200;
constexpr int32_t SINCE_PHRASE_AT_TENTH_HEAD = 280;  // the first phrase may start 20 rows later
constexpr int32_t PHRASE_GAP_ROWS = 299;             // a phrase starts more rows than this apart
constexpr int32_t PHRASE_TAIL_ROWS = 200;            // no phrase starts in the chart's last 20 s
constexpr int32_t PHRASE_EXTRA_MIN = 3;              // rows after the first: 3 + (random & 3)

struct BuildState {
  bool open[FRET_COUNT];
  int32_t head_rows;
  int32_t since_phrase;
  int32_t phrase_remaining;
  int32_t phrase;  // current phrase number
  int32_t slot;    // next free slot of the current phrase
};

// Fret 4 onto fret 3 and fret 5 onto fret 2, the larger code winning.
void fold_three_keys(int32_t v[FRET_COUNT], uint8_t& h) {
  if (v[3] != 0) {
    if (v[2] < v[3]) {
      v[2] = v[3];
      h = uint8_t((h & ~0x04) | ((h & 0x08) >> 1));
    }
    h &= uint8_t(~0x08);
    v[3] = 0;
  }
  if (v[4] != 0) {
    if (v[1] < v[4]) {
      v[1] = v[4];
      h |= uint8_t((h & 0x10) >> 3);
    }
    h &= uint8_t(~0x10);
    v[4] = 0;
  }
}

void link_holds(BuildState& s, int32_t v[FRET_COUNT]) {
  bool any_open = std::any_of(s.open, s.open + FRET_COUNT, [](bool o) { return o; });
  if (any_open) {
    for (int32_t f = 0; f < FRET_COUNT; f++) {
      if (v[f] >= CELL_HOLD_HEAD && !s.open[f]) {
        v[f] = CELL_HOLD_HEAD;
        s.open[f] = true;
      }
    }
  }
  for (int32_t f = 0; f < FRET_COUNT; f++) {
    if (v[f] < CELL_HOLD_HEAD) s.open[f] = false;
    else if (s.open[f] && v[f] == CELL_STRUM_HEAD) s.open[f] = false;
    else if (!s.open[f]) s.open[f] = true;
  }
}

// Strum heads of which at least two start late are drawn together in the row's second half.
void align_chord(Chart& chart, int32_t r, const int32_t v[FRET_COUNT], uint8_t& h) {
  int32_t late = 0;
  for (int32_t f = 0; f < FRET_COUNT; f++) {
    if (v[f] == CELL_STRUM_HEAD && (h & (1 << f))) late++;
  }
  if (late >= 2) h |= HALF_ROW_CHORD;
  if (!(h & HALF_ROW_CHORD)) return;
  for (int32_t f = 0; f < FRET_COUNT; f++) {
    if (v[f] != CELL_STRUM_HEAD) continue;
    h |= uint8_t(1 << f);
    if (row_cell(chart.rows[r + 1], f) == CELL_SUSTAIN) chart.half_row[r + 1] |= uint8_t(1 << f);
  }
}

void choose_phrase(Chart& chart, BuildState& s, int32_t r, int32_t end_row, bool strum_head) {
  s.since_phrase++;
  if (s.phrase_remaining > 0) {
    if (!strum_head) return;
    int32_t* list = chart.phrases[s.phrase];
    list[s.slot++] = r;
    chart.rows[r] |= ROW_BONUS_MARK;
    if (--s.phrase_remaining == 0) {
      s.phrase++;
      s.slot = 0;
    }
    return;
  }
  // The last phrase is kept as the table's end marker.
  if (s.since_phrase > PHRASE_GAP_ROWS && r < end_row - PHRASE_TAIL_ROWS && strum_head &&
      s.phrase < PHRASE_COUNT - 1) {
    int32_t* list = chart.phrases[s.phrase];
    list[0] = r;
    s.slot = 1;
    s.since_phrase = 0;
    s.phrase_remaining = (next_phrase_random() & 3) + PHRASE_EXTRA_MIN;
    chart.rows[r] |= ROW_BONUS_MARK;
  }
}

// Head rows counted so far decide when the first phrase may start.
void count_head_row(BuildState& s, bool any_head) {
  if (any_head) s.head_rows++;
  if (s.head_rows < HEAD_ROWS_BEFORE_PHRASES) s.since_phrase = 0;
  else if (s.head_rows == HEAD_ROWS_BEFORE_PHRASES) s.since_phrase = SINCE_PHRASE_AT_TENTH_HEAD;
}

void build_one_chart(Chart& chart, PlayerState& player, int32_t end_row, bool three_key) {
  BuildState s{};
  s.since_phrase = SINCE_PHRASE_START;
  // Every slot starts as an end mark, so a phrase written row by row is always terminated.
  for (auto& phrase : chart.phrases) std::fill(phrase, phrase + PHRASE_SLOTS, PHRASE_END);

  for (int32_t r = 0; r < end_row; r++) {
    uint16_t word = chart.rows[r];
    uint8_t h = chart.half_row[r];
    if ((word & ~ROW_BONUS_MARK) == 0 && h == 0) {
      // Most rows are empty: they only close the hold links and count towards the next phrase.
      std::fill(s.open, s.open + FRET_COUNT, false);
      count_head_row(s, false);
      choose_phrase(chart, s, r, end_row, false);
      continue;
    }
    int32_t v[FRET_COUNT];
    for (int32_t f = 0; f < FRET_COUNT; f++) v[f] = row_cell(word, f);

    if (three_key) fold_three_keys(v, h);
    link_holds(s, v);

    count_head_row(s, std::any_of(v, v + FRET_COUNT, [](int32_t c) { return c >= CELL_HOLD_HEAD; }));

    bool strum_head = std::any_of(v, v + FRET_COUNT, [](int32_t c) { return c == CELL_STRUM_HEAD; });
    if (strum_head) {
      for (int32_t& c : v) {
        if (c == CELL_HOLD_HEAD) c = CELL_STRUM_HEAD;
      }
    }
    align_chord(chart, r, v, h);

    uint16_t out = word & ROW_BONUS_MARK;
    for (int32_t f = 0; f < FRET_COUNT; f++) out |= uint16_t(v[f] << (3 * f));
    chart.rows[r] = out;
    chart.half_row[r] = h;

    choose_phrase(chart, s, r, end_row, strum_head);
  }
  player.phrase_index = 0;
  player.phrase_notes_left = 0;
}

}  // namespace

int32_t next_phrase_random() {
  // 16-bit generator: an out-of-range seed (taken from the online partner) is cut to 16 bits.
  uint32_t seed = uint32_t(phrase_seed.load()) & 0xFFFF;
  int32_t next = int32_t((seed * 26279 + 15853) & 0xFFFF);
  phrase_seed = next;
  return next;
}

void build_chart() {
  // Chord alignment reads row r + 1, so r stays below the last row.
  int32_t end_row = std::clamp(chart_end_row.load(), 0, CHART_LAST_ROW);
  bool three_key = session.three_key == 1;
  for (int32_t p = 0; p < PLAYER_COUNT; p++) build_one_chart(charts[p], players[p], end_row, three_key);
}
