// The three audio tracks of a demo song, synthesized from its score: 44100 Hz stereo in -1..1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/songgen/score.h"

constexpr int SAMPLE_RATE = 44100;

struct StereoTrack {
  std::vector<float> left, right;
};

// Sample frame where the sound of a tick starts (the chart's time of that tick).
size_t frame_of(const Score& score, uint32_t tick);
// Every track's length: the last bar and a ring-out.
size_t song_frames(const Score& score);

// guitar.ogg: the lead's plucked strings through an overdriven amplifier and cabinet.
StereoTrack render_lead(const Score& score);
// rhythm.ogg: the power chords and chugs, double-tracked left and right through a crunch amplifier.
StereoTrack render_rhythm(const Score& score);
// song.ogg: bass, drums and the organ pad.
StereoTrack render_backing(const Score& score);

// The backing split as other games' song folders keep it: drums.ogg, bass.ogg and keys.ogg
// (the organ pad), each mastered on its own.
struct BandStems {
  StereoTrack drums, bass, keys;
};
BandStems render_band_stems(const Score& score);
