// Test helper: writes small Standard MIDI Files from events given at absolute ticks.
#include "tests/chart/midi_writer.h"

#include <algorithm>
#include <cstdio>

// Builds a MIDI file in memory, from single events up to whole chunks. The put_ helpers append
// events at absolute ticks, in any order. midi_file then sends each list through track_data, which
// sorts it and turns ticks into delta times, and track_chunk, which adds the tag and length.
Bytes vlq(uint32_t value) {
  // The lowest seven bits come last with the top bit clear; higher groups go in front with it set.
  // 480 gives 0x83 0x60, and 0 still gives one byte.
  Bytes out{uint8_t(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), uint8_t(0x80 | (value & 0x7F)));
  return out;
}

void put_note(MidiEvents& events, uint32_t tick, uint8_t note, uint32_t length) {
  events.push_back({tick, {0x90, note, 100}});
  events.push_back({tick + length, {0x80, note, 64}});
}

void put_tempo(MidiEvents& events, uint32_t tick, uint32_t us_per_quarter) {
  // Only the low 24 bits are written: 500000 becomes 07 A1 20.
  events.push_back({tick, {0xFF, 0x51, 3, uint8_t(us_per_quarter >> 16),
                           uint8_t(us_per_quarter >> 8), uint8_t(us_per_quarter)}});
}

void put_time_signature(MidiEvents& events, uint32_t tick, uint8_t clocks_per_click) {
  events.push_back({tick, {0xFF, 0x58, 4, 4, 2, clocks_per_click, 8}});
}

void put_track_name(MidiEvents& events, uint32_t tick, const std::string& name) {
  Bytes bytes{0xFF, 0x03};
  Bytes length = vlq(uint32_t(name.size()));
  bytes.insert(bytes.end(), length.begin(), length.end());
  bytes.insert(bytes.end(), name.begin(), name.end());
  events.push_back({tick, bytes});
}

Bytes track_data(MidiEvents events) {
  // Deltas are unsigned, so a tick out of order would wrap to a huge one. Stability keeps events
  // of one tick in the order they were added.
  std::stable_sort(events.begin(), events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
  Bytes out;
  uint32_t last = 0;
  for (const MidiEvent& e : events) {
    Bytes delta = vlq(e.tick - last);
    out.insert(out.end(), delta.begin(), delta.end());
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    last = e.tick;
  }
  // Delta 0 ends the track on its last event's tick; an empty list yields just these four bytes.
  out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
  return out;
}

Bytes track_chunk(const Bytes& data) {
  uint32_t n = uint32_t(data.size());
  Bytes out{'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes header_chunk(uint16_t division, uint16_t track_count) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1,
          uint8_t(track_count >> 8), uint8_t(track_count), uint8_t(division >> 8),
          uint8_t(division)};
}

Bytes midi_file(uint16_t division, const std::vector<MidiEvents>& tracks) {
  Bytes out = header_chunk(division, uint16_t(tracks.size()));
  for (const MidiEvents& t : tracks) {
    Bytes chunk = track_chunk(track_data(t));
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}
