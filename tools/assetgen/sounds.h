// The synthesized effect samples: signed 8-bit mono, lengths fixed by the effect table.
#pragma once
#include <vector>

#include "tools/assetgen/formats.h"

struct SampleInfo {
  int effect_index;  // slot in the game's effect table
  int length;        // sample frames = bytes
  int play_rate;     // Hz the game plays it at (the rate it is synthesized for)
  const char* name;  // what a player hears
};
constexpr int SAMPLE_COUNT = 10;
extern const SampleInfo SAMPLE_TABLE[SAMPLE_COUNT];

std::vector<Bytes> synthesize_samples();
