// Test helper: writes small Standard MIDI Files from events given at absolute ticks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct MidiEvent {
  uint32_t tick;
  Bytes bytes;  // status (or data byte under running status) and data, without the delta time
};

using MidiEvents = std::vector<MidiEvent>;

Bytes vlq(uint32_t value);

// Note on at tick, and a note off (0x80) length ticks later, channel 0.
void put_note(MidiEvents& events, uint32_t tick, uint8_t note, uint32_t length);
void put_tempo(MidiEvents& events, uint32_t tick, uint32_t us_per_quarter);
void put_time_signature(MidiEvents& events, uint32_t tick, uint8_t clocks_per_click);
void put_track_name(MidiEvents& events, uint32_t tick, const std::string& name);

// Track data (events stably ordered by tick, delta times, end-of-track) without the chunk header.
Bytes track_data(MidiEvents events);
Bytes track_chunk(const Bytes& data);

// Header chunk (format 1) and one "MTrk" chunk per track.
Bytes midi_file(uint16_t division, const std::vector<MidiEvents>& tracks);
Bytes header_chunk(uint16_t division, uint16_t track_count);

