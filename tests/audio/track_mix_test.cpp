// The mix without a device: the decoder's output made stereo, the mix arithmetic, and the
// decoders' priming on the built-in silent track.
#include <gtest/gtest.h>

#include <vector>

#include "audio/song_tracks.h"
#include "audio/track_mix.h"
#include "audio/track_stream.h"

namespace {

// The result counts 16-bit output values, not frames or bytes: 6 mono bytes are 3 samples written
// twice, so 6, while 7 stereo bytes give 7 / 2 = 3 values and end on a left value without its
// right.
TEST(ConvertToStereo, DoublesMonoCopiesStereoAndDropsOthers) {
  const int16_t source[4] = {100, -200, 300, 32767};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
  struct Case {
    int32_t byte_count, channels, result;
    std::vector<int16_t> written;
  } cases[] = {
      {6, 1, 6, {100, 100, -200, -200, 300, 300}},
      {7, 1, 6, {100, 100, -200, -200, 300, 300}},  // the odd byte is not a sample
      {8, 2, 4, {100, -200, 300, 32767}},
      {7, 2, 3, {100, -200, 300}},
      {8, 6, 0, {}},
      {0, 2, 0, {}},
  };
  for (const Case& c : cases) {
    // Ten values outsize the longest case, six, so the filler 7 reveals any write past the result
    // in the loop below.
    std::vector<int16_t> out(10, 7);
    EXPECT_EQ(convert_to_stereo(out.data(), bytes, c.byte_count, c.channels), c.result)
        << c.byte_count << " bytes, " << c.channels << " channels";
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i], i < c.written.size() ? c.written[i] : 7) << "value " << i;
    }
  }
}

// The shape's first triple shifts each track right, the second adds track * boost >> 8. In the
// first case -20000 - 10000 - 10000 = -40000 clamps to -32768. Shifts of negative values round
// down, so -3 >> 16 is -1.
TEST(MixSamples, ShiftsBoostsSumsAndClamps) {
  const int16_t t1[] = {1000, 20000, -20000, -3, 256};
  const int16_t t2[] = {1000, 20000, -20000, 0, 0};
  const int16_t t3[] = {400, 0, -20000, 0, 256};
  struct Case {
    MixShape shape;
    std::vector<int16_t> out;
  } cases[] = {
      {{{0, 1, 1}, {0, 0, 0}}, {1700, 30000, -32768, -3, 384}},
      {{{0, 1, 1}, {99, 0, 0}}, {2086, 32767, -32768, -5, 483}},  // t1 + t1 * 99 >> 8
      {{{16, 1, 16}, {0, 0, 0}}, {500, 10000, -10002, -1, 0}},   // silent, but for the sign
      {{{0, 0, 0}, {0, 0, 128}}, {2600, 32767, -32768, -3, 640}},
  };
  for (const Case& c : cases) {
    int16_t out[5];
    mix_samples(out, t1, t2, t3, 5, c.shape);
    EXPECT_EQ(std::vector<int16_t>(out, out + 5), c.out);
  }
}

TEST(PrimeDecoders, LeavesEveryStreamSlotEmptyInMemoryMode) {
  // Starts from a different mode, so the check below shows that prime_decoders itself sets
  // STREAM_MEMORY.
  stream_mode = STREAM_STREAMING;
  prime_decoders();
  EXPECT_EQ(stream_mode.load(), STREAM_MEMORY);
  for (const TrackStream& s : track_streams) {
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.length.load(), 0);
  }
}

}  // namespace
