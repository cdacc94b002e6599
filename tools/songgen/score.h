// A demo song in musical time: tempo map, the charted guitar parts and the backing parts.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t TICKS_PER_QUARTER = 480;
constexpr int FRETS = 5;
constexpr int DIFFICULTIES = 4;  // EASY, MEDIUM, HARD, EXPERT

struct TempoChange {
  uint32_t tick;
  uint32_t us_per_quarter;
};

struct MeterChange {
  uint32_t tick;
  int beats_per_bar;  // quarter-note beats: 4 for 4/4, 3 for 3/4
};

// One sounding note. Notes of one part that share a tick form a chord.
struct Note {
  uint32_t tick;
  uint32_t sound_ticks;  // how long the string rings before it is damped
  uint32_t chart_ticks;  // length on the chart (a sustain when 200 ms or more)
  int pitch;             // MIDI note number of the sound
  int fret;              // 1..5 on the EXPERT chart; 0 for a note that is heard only
  float velocity;        // 0..1
  bool muted;            // palm-muted: damped early and darker
};

struct ChartNote {
  uint32_t tick;
  uint32_t ticks;
  int fret;  // 1..5
};

enum class Drum { Kick, Snare, ClosedHat, OpenHat, Crash, HighTom, LowTom };

struct DrumHit {
  uint32_t tick;
  Drum drum;
  float velocity;
};

// Which notes of a part survive at the easier difficulties. HARD keeps beats and off-beats
// only; every difficulty below EXPERT keeps its notes at least a minimum gap apart.
struct ReductionRules {
  std::array<uint32_t, DIFFICULTIES - 1> min_gap;  // EASY, MEDIUM, HARD: ticks between kept notes
  uint32_t offbeat;                                // tick of the off-beat within a beat: 240, or 320 swung
};

struct Score {
  std::string name, artist;
  std::vector<TempoChange> tempos;  // the first at tick 0
  std::vector<MeterChange> meters;  // the first at tick 0
  std::vector<Note> lead, rhythm, bass, pad;
  std::vector<DrumHit> drums;
  uint32_t end_tick = 0;  // end of the last bar
  ReductionRules reduction{};
};

// Milliseconds from the start of the file to tick, as the game's chart reader counts them.
double tick_ms(const Score& score, uint32_t tick);

// The chart of one part at difficulty 0 (EASY) .. 3 (EXPERT): EXPERT is every charted note;
// the others keep the strongest notes (bar starts and beats, then off-beats, sustains before
// short notes) by the reduction rules, with at most two notes of a chord (one at EASY) and
// frets folded onto 1..4 (MEDIUM) or 1..3 (EASY).
std::vector<ChartNote> chart_notes(const std::vector<Note>& part, const ReductionRules& rules,
                                   int difficulty);
