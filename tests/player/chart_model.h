// The rows a part's notes make in the game's chart: 100 ms rows after a 5 s lead-in, heads and
// sustain bodies per fret, hold heads, and the bonus phrases picked among the strum rows.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tests/player/midi_notes.h"

constexpr int32_t ROW_MS = 100;
constexpr int32_t LEAD_IN_MS = 5000;

enum Cell : uint8_t { CELL_EMPTY = 0, CELL_SUSTAIN = 3, CELL_HOLD_HEAD = 6, CELL_STRUM_HEAD = 7 };

using RowCells = std::array<uint8_t, FRETS>;

// One part's notes laid into rows, before the hold heads are marked.
struct PartRows {
  std::vector<RowCells> cells;  // index: row
  int32_t notes_total = 0;      // one per note, however many share a head
  int32_t last_row = 0;         // the highest row a head or body was written to
};

struct HeadRow {
  int32_t row = 0;
  uint32_t frets = 0;  // bit f: a head on fret f + 1
  bool strum = true;   // false: hold heads only, played by fretting alone
  std::array<int32_t, FRETS> sustain_end{};  // the fret's last body row, or -1 without one
};

struct PartChart {
  std::vector<HeadRow> heads;
  int32_t notes_total = 0;
  int32_t phrases = 0;  // bonus phrases
};

// The bonus phrases' generator: one per program run, advanced by every chart built in it.
class PhraseSeed {
 public:
  int32_t next();

 private:
  uint16_t seed_ = 4074;
};

// The notes of one difficulty from the tracks whose bit is set (bit k = track k).
PartRows lay_out_part(const MidiNotes& notes, Difficulty difficulty, unsigned tracks);

// Marks hold heads and picks the phrases over rows 0 .. end_row - 1, where end_row is the last
// row of every part the song's charts were built from.
PartChart build_part(PartRows rows, int32_t end_row, PhraseSeed& seed);
