// Notes to chart rows, the hold heads a head on another fret just before makes, and phrases.
#include "tests/player/chart_model.h"

#include <algorithm>

namespace {

constexpr int32_t LAST_CHART_ROW = 0x1FFFF;
constexpr int32_t PHRASES_MAX = 256;
constexpr int32_t PHRASE_SPACING_ROWS = 300;  // from one phrase's start to the next
constexpr int32_t PHRASE_END_MARGIN_ROWS = 200;
constexpr int32_t HEAD_ROWS_BEFORE_PHRASES = 10;

bool is_head(uint8_t c) { return c >= CELL_HOLD_HEAD; }

// Codes are combined by OR, so a sustain body (3) that crosses a head (7) leaves 7, whichever is
// written first.
void put(PartRows& p, int32_t row, int f, uint8_t code) {
  if (row >= static_cast<int32_t>(p.cells.size())) p.cells.resize(row + 1, RowCells{});
  p.cells[row][f] |= code;
  p.last_row = std::max(p.last_row, row);
}

}  // namespace

int32_t PhraseSeed::next() {
  seed_ = static_cast<uint16_t>(seed_ * 26279u + 15853u);
  return seed_;
}

PartRows lay_out_part(const MidiNotes& notes, Difficulty difficulty, unsigned tracks) {
  PartRows p;
  const int base = difficulty_base_note(difficulty);
  for (const MidiNote& n : notes.notes) {
    if (!((tracks >> n.track) & 1) || n.number < base || n.number >= base + FRETS) continue;
    const int f = n.number - base;
    // A note at 1234 ms falls in row 62, the whole part of (1234 + 5000) / 100.
    const int32_t row = (n.start_ms + LEAD_IN_MS) / ROW_MS;
    if (row > LAST_CHART_ROW) continue;
    put(p, row, f, CELL_STRUM_HEAD);
    ++p.notes_total;
    const int32_t rows = n.length_ms / ROW_MS;  // under two rows: no sustain
    for (int32_t r = row + 1; rows >= 2 && r < row + rows && r <= LAST_CHART_ROW; ++r) put(p, r, f, CELL_SUSTAIN);
  }
  return p;
}

PartChart build_part(PartRows rows, int32_t end_row, PhraseSeed& seed) {
  PartChart chart;
  chart.notes_total = rows.notes_total;
  std::vector<RowCells>& cells = rows.cells;
  cells.resize(std::max<size_t>(cells.size(), static_cast<size_t>(std::max(end_row, 0)) + 1), RowCells{});
  // Set while a fret's head in the row before lets a head on another fret become a hold head. A
  // strum head repeated on an open fret clears it: after an empty row, with fret 1 in rows 60 and
  // 61 and fret 2 in row 62, row 62 stays a strum.
  bool open[FRETS] = {};
  int32_t head_rows = 0, since_phrase = 200, phrase_remaining = 0;
  for (int32_t r = 0; r < end_row; ++r) {
    RowCells& v = cells[r];
    // A head right after a head on another fret may be played by fretting alone.
    if (std::any_of(open, open + FRETS, [](bool o) { return o; }))
      for (int f = 0; f < FRETS; ++f)
        if (is_head(v[f]) && !open[f]) v[f] = CELL_HOLD_HEAD, open[f] = true;
    for (int f = 0; f < FRETS; ++f) {
      if (!is_head(v[f]))
        open[f] = false;
      else if (open[f] && v[f] == CELL_STRUM_HEAD)
        open[f] = false;
      else if (!open[f])
        open[f] = true;
    }
    const bool any_head = std::any_of(v.begin(), v.end(), is_head);
    if (any_head) ++head_rows;
    if (head_rows < HEAD_ROWS_BEFORE_PHRASES) since_phrase = 0;
    // Set again in each row until the eleventh head row, so the first phrase can start 18 rows
    // after that one at the earliest.
    if (head_rows == HEAD_ROWS_BEFORE_PHRASES) since_phrase = 280;
    const bool strum = std::any_of(v.begin(), v.end(), [](uint8_t c) { return c == CELL_STRUM_HEAD; });
    // A chord is struck as a whole: fret 1 followed by frets 1 and 2 first makes fret 2 a hold
    // head, and the strum on fret 1 turns it back.
    if (strum) std::replace(v.begin(), v.end(), uint8_t{CELL_HOLD_HEAD}, uint8_t{CELL_STRUM_HEAD});
    ++since_phrase;
    if (phrase_remaining > 0) {
      if (strum) --phrase_remaining;
    } else if (since_phrase >= PHRASE_SPACING_ROWS && r < end_row - PHRASE_END_MARGIN_ROWS && strum &&
               chart.phrases < PHRASES_MAX) {
      ++chart.phrases;
      since_phrase = 0;
      // The opening strum row is not counted, so 3 to 6 more follow. The seed advances only here,
      // so the order in which charts are built decides the lengths; the first draw, 56211, has low
      // bits 3 and gives 6.
      phrase_remaining = (seed.next() & 3) + 3;
    }
  }
  for (int32_t r = 0; r < static_cast<int32_t>(cells.size()); ++r) {
    const RowCells& v = cells[r];
    HeadRow h;
    h.row = r;
    for (int f = 0; f < FRETS; ++f) {
      h.sustain_end[f] = -1;
      if (!is_head(v[f])) continue;
      h.frets |= 1u << f;
      // Stops at the first cell that is not a body, so a new head on the fret ends the sustain.
      for (int32_t b = r + 1; b < static_cast<int32_t>(cells.size()) && cells[b][f] == CELL_SUSTAIN; ++b)
        h.sustain_end[f] = b;
    }
    h.strum = std::any_of(v.begin(), v.end(), [](uint8_t c) { return c == CELL_STRUM_HEAD; });
    if (h.frets) chart.heads.push_back(h);
  }
  return chart;
}
