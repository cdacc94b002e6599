// The three tracks' mix and the decoder's output made stereo.
#include "audio/track_mix.h"

#include <algorithm>
#include <cstring>

// Stateless sample arithmetic: one function widens decoded audio to left/right pairs, the other
// sums three equally long sample arrays, so count covers both channels' values.
int32_t convert_to_stereo(int16_t* destination, const uint8_t* source, int32_t byte_count,
                          int32_t channels) {
  if (byte_count < 1) return 0;
  if (channels == 2) {
    std::memcpy(destination, source, static_cast<size_t>(byte_count / 2) * sizeof(int16_t));
    return byte_count / 2;
  }
  if (channels != 1) return 0;
  int32_t samples = byte_count / 2;
  for (int32_t i = 0; i < samples; ++i) {
    int16_t value;
    // Copied bytewise because source need not be aligned for int16_t.
    std::memcpy(&value, source + 2 * i, sizeof value);
    destination[2 * i] = value;
    destination[2 * i + 1] = value;
  }
  return samples * 2;
}

void mix_samples(int16_t* out, const int16_t* t1, const int16_t* t2, const int16_t* t3,
                 int32_t count, const MixShape& shape) {
  const int32_t s1 = shape.shift[0], s2 = shape.shift[1], s3 = shape.shift[2];
  const int32_t w1 = shape.whammy[0], w3 = shape.whammy[2];
  for (int32_t i = 0; i < count; ++i) {
    int32_t a = t1[i], b = t2[i], c = t3[i];
    // Boost comes before the shift: sample 1000 with whammy 127 gains 496, and shift 1 makes 1496
    // into 748.
    int32_t v = ((a + ((a * w1) >> 8)) >> s1) + (b >> s2) + ((c + ((c * w3) >> 8)) >> s3);
    // Clamping only the sum lets opposite peaks cancel first.
    out[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
}
