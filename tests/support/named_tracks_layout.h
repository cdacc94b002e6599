// A one-track chart (its tempo map and the lead's notes in one track, as the fixture songs keep
// them) laid out as other games' files are, for tests that make such a song from a fixture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct NamedLayout {
  bool rhythm = false;  // a rhythm part: a copy of the lead's notes named "PART BASS"
  // Notes from the (n + 1)-th EXPERT note on, in file order, are left out (in every part).
  size_t expert_notes = std::numeric_limits<size_t>::max();
};

// Chunks in this order: the tempo map with the other meta and system events (and the track's
// name), the rhythm part when asked for, "PART DRUMS" (a hit on the EXPERT and the EASY range
// at each of the lead's EXPERT notes, on other frets), "EVENTS" (text events) and "PART GUITAR"
// (the lead's channel events). Empty when the file is not a Standard MIDI File of one track.
std::vector<uint8_t> named_tracks_layout(const std::vector<uint8_t>& one_track, const NamedLayout& layout);
