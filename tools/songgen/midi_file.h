// notes.mid of a demo song: a format-1 Standard MIDI File with the tempo map and two charts,
// by position or by instrument name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/songgen/score.h"

// Track 0: name, copyright text, tempo and time signatures. Track 1 "GUITAR" (lead) and
// track 2 "RHYTHM", each with the four difficulties on notes 60, 72, 84 and 96 + fret - 1.
std::vector<uint8_t> chart_midi_file(const Score& score, const std::string& copyright);

// The same charts as other games' song folders lay them out: tracks found by their names
// ("PART GUITAR", "PART RHYTHM") among a drum track and text tracks, in an order of their own.
std::vector<uint8_t> named_chart_midi_file(const Score& score, const std::string& copyright);
