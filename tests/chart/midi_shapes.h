// Test helper: large charts of a given shape, for checks and measurements that the MIDI reader's
// work grows with a file's size and no faster.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/midi_reader.h"
#include "core/game_state.h"
#include "tests/chart/midi_writer.h"

// One note start, its end 13000 s later (a sustain to the chart's last rows), then its end
// repeated (three bytes each, running status) until the file is about size bytes.
Bytes chart_bomb(size_t size);

// A notes.mid image grown to about size bytes with the shape of image: each track's events
// repeated (running status and all) before its end of track, a track cut short by the file's
// end still cut, a header-only file grown by its header; a file without a header repeated.
Bytes grown_chart(const Bytes& image, size_t size);

// The fuzzer's seeds of the MIDI reader: the file name and the bytes (the first byte picks the
// part, style and difficulty, the rest is the notes.mid image).
struct MidiSeed {
  std::string name;
  Bytes bytes;
};
std::vector<MidiSeed> midi_fuzz_seeds(const std::string& folder);

// The fuzzer's first byte: bit 0 the rhythm part, bit 1 two players, bit 2 cooperative, bit 3
// three keys into the session; bits 4 and 5 the difficulty of the build.
inline void apply_fuzz_mode(uint8_t mode) {
  session.rhythm_part = mode & 1;
  session.two_players = (mode >> 1) & 1;
  session.cooperative = (mode >> 2) & 1;
  session.three_key = (mode >> 3) & 1;
}

inline int32_t fuzz_mode_difficulty(uint8_t mode) {
  static const int32_t difficulty_bits[4] = {MIDI_EASY, MIDI_MEDIUM, MIDI_HARD, MIDI_EXPERT};
  return difficulty_bits[(mode >> 4) & 3];
}
