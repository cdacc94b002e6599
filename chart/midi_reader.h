// Reads notes.mid: a scan of the difficulties it holds, or a build of the players' raw chart rows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/file_reading.h"
#include "core/game_state.h"

// Difficulty arguments of a build; any other non-zero value builds EASY.
constexpr int32_t MIDI_SCAN = 0;
constexpr int32_t MIDI_EASY = 1;
constexpr int32_t MIDI_MEDIUM = 2;
constexpr int32_t MIDI_HARD = 4;
constexpr int32_t MIDI_EXPERT = 8;

// Scan bits: difficulty bit for notes of tracks 0 and 1, shifted by 8 for track 2.
constexpr int32_t MIDI_SCAN_RHYTHM_SHIFT = 8;

constexpr int32_t TEMPO_MARK_COUNT = 2048;

struct TempoMark {
  int32_t time_ms;  // note start in ms from the MIDI file's start, plus the 5000 ms lead-in
  int32_t tempo;    // microseconds per quarter note / 100000
};

// Written by the reader while player 1's notes are added; read by the play screen (main thread).
extern TempoMark tempo_marks[TEMPO_MARK_COUNT];
extern int32_t tempo_mark_last;  // index of the last entry used

// Play screen's cursor into tempo_marks: the reader (main thread) and the per-song reset
// (worker) clear it, the play screen (main thread) advances it.
extern SharedWord tempo_mark_index;

// Result of the last scan (main thread only).
extern int32_t chart_part_mask;

// What the last parse_midi_notes did (main thread only). Both stay linear in the file's size:
// an event takes at least two bytes, and since an end closes its note, a fret's notes on one
// track cover rows that follow one another, sharing at most a row where one ends and the next
// starts; so cells stay at most events + 3 tracks x 5 frets x CHART_ROWS.
struct MidiWork {
  int64_t events;  // events handled
  int64_t cells;   // chart cells written: heads and sustain rows
  int64_t names_scanned;  // events looked at while finding each track's name
};
extern MidiWork midi_work;

// The chart a level names in a scan mask: MIDI_EASY << difficulty, and for the three-fret
// level the part's (0 lead, 1 rhythm) MEDIUM chart, else HARD, else EXPERT, else EASY.
int32_t chart_for_level(int32_t part_mask, int32_t part, int32_t difficulty);

// Tracks: the first chunk is the tempo map. A file whose tracks carry instrument names reads the
// lead from "PART GUITAR" (else "T1 GEMS") and the rhythm part from "PART RHYTHM" (else
// "PART BASS"); any other file reads its first three chunks by position: tempo map and lead,
// lead, rhythm.
// difficulty_bit 0 scans: returns the part mask and changes no chart. 1, 2, 4 or 8 builds:
// adds that difficulty's notes to the charts and returns 0. -1 when the file cannot be opened,
// is empty, does not fit in memory or cannot be read completely (one line on standard output).
// Before a build the caller clears both charts and notes_total and sets the session's part and
// style fields.
int32_t read_midi_notes(const char* path, int32_t difficulty_bit);

// Reads a notes.mid image into memory for parse_midi_notes: 0, or -1 (with the messages of
// read_midi_notes and nothing allocated).
int32_t load_midi_file(const char* path, WholeFile* file);

// read_midi_notes on a file image already in memory (never -1).
int32_t parse_midi_notes(const uint8_t* data, size_t size, int32_t difficulty_bit);

// Adds one note of fret 1..5 to player 0 or 1's chart: head, half-row flag, sustain body,
// chart_end_row and notes_total. tempo_us is the tempo in force, recorded for player 0 in
// tempo_marks. Notes beyond the last chart row are dropped.
void add_note(int32_t player, int32_t fret, int32_t start_ms, int32_t duration_ms,
              uint32_t tempo_us);
