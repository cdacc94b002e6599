// Demo songs written as sections of short text lines, and their expansion into a Score.
//
// Lines are bars separated by '|', repeated in turn until the section is full; a bar's
// tokens must add up to the bar's length in steps of the section's unit.
// - chords: "Em:4 C:2 D:2", a chord symbol (root, '#' or 'b', then 'm' minor, '7' seventh,
//   '5' power chord, nothing for major) and its length in beats.
// - lead: "0:2 2+4:4s 1:1!", fret degrees 0..4 of the section's five lead pitches joined by
//   '+' for a chord, or 'r' for a rest; ':' and the length in steps; 's' holds it as a
//   sustain; '!' accents it.
// - rhythm: "C:4 M:2 S:8 r:2", a strummed power chord, a palm-muted chug, a held chord or a
//   rest, on the chord of the moment; '!' accents.
// - bass: "R:2 5:2 8:2 3:2 7:2 6:2 r:2", root, fifth, octave, third, seventh, sixth or rest.
// - drums: one character per step: kick lane 'x'/'X'; snare lane 'x'/'X', 'g' ghost, 't' high
//   tom, 'T' low tom; cymbal lane 'x'/'X' closed hat, 'o' open hat, 'c' crash; '.' silence.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/songgen/score.h"

struct DrumGroove {
  const char* kick = "";
  const char* snare = "";
  const char* cymbal = "";
};

struct Section {
  int bars = 0;
  int beats_per_bar = 4;        // 4 or 3
  uint32_t us_per_quarter = 0;  // tempo from this section on
  uint32_t unit = 120;          // ticks per step: 120 (sixteenths) or 160 (swung eighths as triplets)
  const char* chords = "";
  const char* lead_pitches = "";  // the five pitches of frets 1..5, as "E4 G4 A4 B4 D5"
  const char* lead = "";
  const char* rhythm = "";
  const char* bass = "";
  DrumGroove drums{};
  DrumGroove fill{};   // replaces the groove in the section's last bar when given
  bool crash = false;  // a crash cymbal on the section's first beat
  bool pad = false;    // a held organ chord under the section
};

struct Arrangement {
  const char* name;
  const char* artist;
  std::vector<Section> sections;
  ReductionRules reduction;
};

// Expands the sections into notes, hits, tempo and meter changes; exits with a message naming
// the section and bar of a line that does not parse or does not fill its bar.
Score arrange(const Arrangement& song);
