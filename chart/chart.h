// The players' charts (rows, half-row flags, bonus phrases) and the builder that prepares them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/game_state.h"

constexpr int32_t CHART_ROWS = 131072;            // one row per 100 ms of song time
constexpr int32_t CHART_LAST_ROW = CHART_ROWS - 1;
constexpr int32_t CHART_GUARD_ROWS = 3;           // zero words before row 0
constexpr int32_t CHART_LEAD_IN_MS = 5000;        // row 0 starts 5 s before the MIDI file's time 0
constexpr int32_t CHART_ROW_MS = 100;
constexpr int32_t FRET_COUNT = 5;

// 3-bit cell codes; fret f (0 = fret 1) occupies bits 3f..3f+2 of a row word.
constexpr int32_t CELL_EMPTY = 0;
constexpr int32_t CELL_SUSTAIN_LIT = 2;  // only in drawing copies, never in a chart
constexpr int32_t CELL_SUSTAIN = 3;
constexpr int32_t CELL_PLAYED = 5;
constexpr int32_t CELL_HOLD_HEAD = 6;
constexpr int32_t CELL_STRUM_HEAD = 7;
constexpr int32_t CELL_MASK = 7;
constexpr uint16_t ROW_BONUS_MARK = 0x8000;  // the row belongs to a bonus phrase

// Half-row byte: bit f = fret f's head starts in the second half of the row.
constexpr uint8_t HALF_ROW_CHORD = 0x80;  // the row's strum heads were aligned as a chord

constexpr int32_t PHRASE_COUNT = 256;
constexpr int32_t PHRASE_SLOTS = 8;  // row indices per phrase; the first -1 ends the list
constexpr int32_t PHRASE_END = -1;
constexpr int32_t PHRASE_SEED_START = 4074;

struct Chart {
  uint16_t guard[CHART_GUARD_ROWS];  // always 0, so that rows -3..-1 read as empty
  uint16_t rows[CHART_ROWS];
  uint8_t half_row[CHART_ROWS];
  int32_t phrases[PHRASE_COUNT][PHRASE_SLOTS];
};
static_assert(offsetof(Chart, rows) == CHART_GUARD_ROWS * sizeof(uint16_t),
              "the guard words must directly precede row 0");

constexpr int32_t row_cell(uint16_t row, int32_t fret) { return (row >> (3 * fret)) & CELL_MASK; }

// Index 0 is player 1. The reader (main thread, song selection) fills rows and half-row bytes;
// the builder (worker, after loader_start) rewrites them and the phrases; judging (main thread,
// while playing) marks them. The loader_start hand-over orders these writers.
extern Chart charts[PLAYER_COUNT];

// Highest row written by any note or sustain. Main thread (reader) writes; worker (builder) reads.
extern SharedWord chart_end_row;

// Seed of the bonus phrase generator, never reset during a run. Worker (builder) advances it;
// main thread (online client) takes the server's value before a song is loaded.
extern SharedWord phrase_seed;

// Folds, links holds, aligns chords and chooses the bonus phrases of both charts over rows
// 0 .. chart_end_row - 1; leaves both players' phrase_index and phrase_notes_left at 0.
void build_chart();

// Advances phrase_seed and returns its new value (0..65535).
int32_t next_phrase_random();
