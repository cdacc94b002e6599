// The mix of the three decoded tracks into one chunk for the device, and the decoder's output
// made stereo.
#pragma once
#include <cstdint>

#include "audio/song_tracks.h"

constexpr int32_t SILENT_SHIFT = 16;  // a track shifted this far is silent

// Appends byte_count bytes of 16-bit audio with `channels` channels to destination as stereo.
// Returns the number of 16-bit values written: mono is doubled, stereo copied, others dropped.
int32_t convert_to_stereo(int16_t* destination, const uint8_t* source, int32_t byte_count,
                          int32_t channels);

// How each track enters the mix: right shift (SILENT_SHIFT = silent) and whammy boost 0..127.
struct MixShape {
  int32_t shift[TRACK_COUNT];
  int32_t whammy[TRACK_COUNT];  // whammy[1] is always 0: the backing song never bends
};

// out[i] = the three tracks shifted, boosted and summed, clamped to 16 bits.
void mix_samples(int16_t* out, const int16_t* t1, const int16_t* t2, const int16_t* t3,
                 int32_t count, const MixShape& shape);
