// The music queue and clock, the level stack, effect rendering and the voice mix.
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Music value i of a test stream: never a whole buffer of zeros.
int16_t music_value(int32_t i) { return static_cast<int16_t>((i * 37) % 20000 - 9999); }

// Values from to from + count - 1 of the test stream, so an expected buffer can be built for a
// chosen place in the queue.
std::vector<int16_t> music(int32_t from, int32_t count) {
  std::vector<int16_t> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) values[static_cast<size_t>(i)] = music_value(from + i);
  return values;
}

// The buffer starts out filled with 12345, so a value the callback fails to write matches neither
// silence nor the expected music. The callback takes its length in bytes, hence the doubling.
std::vector<int16_t> run_callback(int32_t values) {
  std::vector<int16_t> out(static_cast<size_t>(values), 12345);
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(out.data()), values * 2);
  return out;
}

bool is_music(const std::vector<int16_t>& out, int32_t from) { return out == music(from, static_cast<int32_t>(out.size())); }

bool is_silent(const std::vector<int16_t>& out) {
  return std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; });
}

// The mixer's state is global, so the fixture prepares it again before each test and clears the
// voices afterwards, leaving no effect sounding into the next test.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { open_at(44100, 8192); }
  void TearDown() override { reset_effect_voices(); }
  // The buffer size has to be set before prepare_audio, which may replace it with a smaller one
  // for the rate. DeviceSettingsFollowTheRate calls this again for each of its cases.
  static void open_at(int32_t rate, int32_t buffer_samples) {
    audio_buffer_samples = buffer_samples;
    prepare_audio(rate, 2);
    reset_effect_voices();
    while (pop_audio_level() != 0) {
    }
  }
};

TEST_F(MixerTest, FeedIsLimitedAndTheCallbackPlaysOnlyFullBuffers) {
  EXPECT_EQ(feed_limit.load(), 7056);
  std::vector<int16_t> stream = music(0, 40000);
  int32_t fed = audio_feed(stream.data(), 7680);
  EXPECT_EQ(fed, 7056);
  EXPECT_TRUE(is_silent(run_callback(8192)));  // 7056 of 8192: nothing is played
  EXPECT_EQ(audio_frames_played.load(), 0);

  fed += audio_feed(stream.data() + fed, 624);  // the rest of the first chunk
  EXPECT_EQ(audio_feed(stream.data() + fed, 7680), 7056);  // 512 fill the buffer, 6544 overflow
  fed += 7056;
  EXPECT_EQ(music_written.load(), 8192 + 6544);
  EXPECT_EQ(audio_feed(stream.data() + fed, 7680), 0);  // full queue

  EXPECT_TRUE(is_music(run_callback(8192), 0));
  EXPECT_EQ(music_written.load() - music_played.load(), 6544);
  EXPECT_EQ(audio_frames_played.load(), 4096);
  EXPECT_EQ(audio_position_ms.load(), 92);  // 4096 frames at 44100 Hz

  for (int32_t from : {8192, 16384}) {
    while (int32_t got = audio_feed(stream.data() + fed, 7680)) fed += got;
    EXPECT_TRUE(is_music(run_callback(8192), from));
  }
  EXPECT_EQ(audio_position_ms.load(), 278);  // 12288 frames
}

// Plays music through device calls of the given sizes (values, in turn), the queue fed as the
// worker feeds it (chunks of the feed limit until it takes no more) before each call, until
// total values have been played; returns what the device got.
std::vector<int16_t> play_through(const std::vector<int32_t>& sizes, int32_t total) {
  const std::vector<int16_t> stream = music(0, total + 4 * MUSIC_BUFFER_SAMPLES);
  std::vector<int16_t> got;
  int32_t fed = 0;
  for (size_t call = 0; static_cast<int32_t>(got.size()) < total; ++call) {
    while (int32_t taken = audio_feed(stream.data() + fed, 7680)) fed += taken;
    const uint32_t played = static_cast<uint32_t>(music_played.load());
    const uint32_t released = played - played % static_cast<uint32_t>(audio_buffer_samples.load());
    EXPECT_LE(static_cast<uint32_t>(music_written.load()) - released,
              static_cast<uint32_t>(MUSIC_BUFFER_COUNT * audio_buffer_samples.load()));
    std::vector<int16_t> out = run_callback(sizes[call % sizes.size()]);
    got.insert(got.end(), out.begin(), out.end());
    if (call > 100000) break;
  }
  return got;
}

// Any request size, and any mix of them, gives the device the same values as whole-buffer
// requests, with the clock counting the frames served; one effect voice sounds throughout.
TEST_F(MixerTest, RequestsOfAnySizeGetTheSameStream) {
  static int8_t tone[20000];
  for (int32_t i = 0; i < 20000; ++i) tone[i] = static_cast<int8_t>((i * 7) % 200 - 100);
  register_effect(5, tone, sizeof tone);
  auto played_with = [](const std::vector<int32_t>& sizes, int32_t total) {
    open_at(44100, 4096);
    // As open_audio does from the size the device was granted.
    device_request_values = *std::max_element(sizes.begin(), sizes.end());
    play_effect(5, 44100, 3, 20000, 9000, -1);
    std::vector<int16_t> got = play_through(sizes, total);
    EXPECT_EQ(audio_frames_played.load(), static_cast<int32_t>(got.size()) / 2);
    EXPECT_EQ(audio_underruns.load(), 0);
    got.resize(static_cast<size_t>(total));
    return got;
  };
  const int32_t total = 6 * 4096 + 1000;
  const std::vector<int16_t> whole = played_with({4096}, total);
  const std::vector<std::vector<int32_t>> mixes = {
      {256, 512, 2048}, {1024, 1500, 50}, {2048}, {1500}, {50, 4096, 3334, 2}, {8192, 100}, {4094, 8190}};
  for (const auto& sizes : mixes) EXPECT_EQ(played_with(sizes, total), whole) << "mix starting " << sizes[0];
  // Without effects, every size from one frame to two buffers plays the music itself.
  reset_effect_voices();
  for (int32_t frames = 1; frames <= 4096; ++frames) {
    open_at(44100, 4096);
    device_request_values = 2 * frames;
    std::vector<int16_t> got = play_through({2 * frames}, 3 * 4096);
    ASSERT_TRUE(is_music(got, 0)) << frames << " frames a call";
    ASSERT_EQ(audio_frames_played.load(), static_cast<int32_t>(got.size()) / 2);
  }
}

// The columns show how the settings depend on each other. The lower rate halves the buffer, 20000
// is cut to 8192, and the feed limit scales with both rate and final buffer: 7056 halves to 3528
// for 4096 values, and three quarters of that is 2646 at 33075 Hz. Positions are rounded down, as
// in 2048 * 1000 / 33075 = 61.9, which gives 61.
TEST_F(MixerTest, DeviceSettingsFollowTheRate) {
  struct Case {
    int32_t rate, buffer_before, buffer_after, limit, position_after_one_buffer;
  } cases[] = {
      {44100, 8192, 8192, 7056, 92},
      {44100, 4096, 4096, 3528, 46},
      {33075, 8192, 4096, 2646, 61},  // Training with "Slow": 2048 frames, about 62 ms
      {33075, 4096, 2048, 1323, 30},
      {44100, 20000, 8192, 7056, 92},
  };
  for (const Case& c : cases) {
    open_at(c.rate, c.buffer_before);
    EXPECT_EQ(audio_buffer_samples.load(), c.buffer_after) << c.rate;
    EXPECT_EQ(feed_limit.load(), c.limit) << c.rate;
    EXPECT_EQ(resync_period_ms.load(), 2000);
    std::vector<int16_t> stream = music(0, c.buffer_after);
    // One call accepts no more than the feed limit, so filling 8192 values at 44100 Hz takes two
    // calls, 7056 and then 1136.
    int32_t fed = 0;
    while (fed < c.buffer_after) fed += audio_feed(stream.data() + fed, c.buffer_after - fed);
    EXPECT_TRUE(is_music(run_callback(c.buffer_after), 0)) << c.rate;
    EXPECT_EQ(audio_position_ms.load(), c.position_after_one_buffer) << c.rate;
  }
}

TEST_F(MixerTest, LevelStackHoldsFourLevels) {
  std::vector<int16_t> buffer(8192, 0);
  const int16_t pairs[4][2] = {{1000, 3000}, {32767, 32767}, {-32768, -32768}, {-1, 0}};
  for (int k = 0; k < 4; ++k) {
    // The left and right values at offsets 0, 512, 1024 and 1536 are what the four levels are
    // expected to come from. The rest of the buffer stays zero.
    buffer[static_cast<size_t>(k * 512)] = pairs[k][0];
    buffer[static_cast<size_t>(k * 512 + 1)] = pairs[k][1];
  }
  int32_t fed = 0;
  while (fed < 8192) fed += audio_feed(buffer.data() + fed, 8192 - fed);
  run_callback(8192);
  EXPECT_EQ(audio_level_count.load(), 4);
  run_callback(8192);  // silence: its four levels find the stack full
  // Levels come back last in, first out. The numbers fit the mean of a pair in steps of 1024, kept
  // to six bits: -1 and 0 give 63, -32768 gives 32, 32767 gives 31, and 1000 with 3000 has the
  // mean 2000, which gives 1.
  EXPECT_EQ(pop_audio_level(), 63);
  EXPECT_EQ(pop_audio_level(), 32);
  EXPECT_EQ(pop_audio_level(), 31);
  EXPECT_EQ(pop_audio_level(), 1);
  EXPECT_EQ(pop_audio_level(), 0);
  EXPECT_EQ(audio_level_count.load(), 0);
}

// A steady sample: its first frame is easy to find in the output.
const int8_t steady[64] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                           100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                           100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                           100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
// Holds both extremes of the 8-bit range and small odd values, where rounding and clamping show.
const int8_t ramp[6] = {-128, -64, 0, 63, 127, 1};

TEST_F(MixerTest, EffectsAreResampledAndScaled) {
  register_effect(4, ramp, 6);
  struct Case {
    int32_t sample_rate, left, right, frames;
    std::vector<int8_t> rendered;  // left, right per frame
  } cases[] = {
      {44100, 32767, 0, 6, {-128, 0, -64, 0, 0, 0, 62, 0, 126, 0, 0, 0}},
      {22050, 16384, 32767, 12, {-64, -128, -64, -128, -32, -64, -32, -64, 0, 0, 0, 0,
                                 31, 62, 31, 62, 63, 126, 63, 126, 0, 0, 0, 0}},
      {88200, 32767, 32767, 3, {-128, -128, -64, -64, 0, 0}},  // faster than the device: cut short
      {44100, -32768, 32767, 6, {127, -128, 64, -64, 0, 0, -63, 62, -127, 126, -1, 0}},
  };
  for (const Case& c : cases) {
    int32_t voice = play_effect(4, c.sample_rate, 0, c.left, c.right, -1);
    ASSERT_GE(voice, 0);
    const EffectVoice& v = effect_voices[voice];
    EXPECT_EQ(v.remaining_frames.load(), c.frames) << c.sample_rate;
    EXPECT_EQ(v.delay_frames.load(), 0);
    std::vector<int8_t> rendered(v.voice_buffer, v.voice_buffer + 2 * c.frames);
    EXPECT_EQ(rendered, c.rendered) << c.sample_rate;
    reset_effect_voices();
    // Rendered alone, for music of its own, the same frames and nothing past them.
    std::vector<int8_t> alone(2 * c.frames + 2, 99);
    EXPECT_EQ(render_effect_frames(alone.data(), c.frames, 4, c.sample_rate, 44100, c.left, c.right), c.frames);
    EXPECT_EQ(std::vector<int8_t>(alone.begin(), alone.end() - 2), c.rendered) << c.sample_rate;
    EXPECT_EQ(alone[2 * c.frames], 99);
  }
  int8_t cut[4 + 2] = {0, 0, 0, 0, 99, 99};
  EXPECT_EQ(render_effect_frames(cut, 2, 4, 44100, 44100, 32767, 0), 2);
  EXPECT_EQ(cut[4], 99) << "at most the frames asked for";
  EXPECT_EQ(render_effect_frames(cut, 2, 3, 44100, 44100, 32767, 0), 0);  // empty entry
  EXPECT_EQ(play_effect(3, 44100, 0, 32767, 32767, -1), -1);   // empty entry
  EXPECT_EQ(play_effect(20, 44100, 0, 32767, 32767, -1), -1);  // outside the table
  EXPECT_EQ(play_effect(4, 0, 0, 32767, 32767, -1), -1);
}

// The last argument picks a cache slot, where -1 means none. A cached rendering is matched by its
// frame count and not by its volumes, so callers sharing a slot get the volumes of whoever
// rendered first.
TEST_F(MixerTest, CachedRenderingIsReusedWhateverTheVolumes) {
  register_effect(6, ramp, 6);
  ASSERT_EQ(play_effect(6, 44100, 0, 32767, 0, 3), 0);
  // The volumes are swapped here, yet the voice must still hold sound on the left and zero on the
  // right.
  ASSERT_EQ(play_effect(6, 44100, 0, 0, 32767, 3), 1);  // same length: the first rendering
  EXPECT_EQ(std::memcmp(effect_voices[0].voice_buffer, effect_voices[1].voice_buffer, 12), 0);
  EXPECT_EQ(effect_voices[1].voice_buffer[0], -128);
  EXPECT_EQ(effect_voices[1].voice_buffer[1], 0);
  // Half the rate doubles the length from 6 to 12 frames, so the slot is rendered again and now
  // takes the new volumes.
  ASSERT_EQ(play_effect(6, 22050, 0, 0, 32767, 3), 2);  // another length renders afresh
  EXPECT_EQ(render_cache[3].frames, 12);
  EXPECT_EQ(effect_voices[2].voice_buffer[0], 0);
  EXPECT_EQ(effect_voices[2].voice_buffer[1], -128);
}

TEST_F(MixerTest, NinthEffectIsDroppedUntilAVoiceIsFree) {
  register_effect(7, steady, 64);
  // Voices are handed out from the lowest free index, so the returned number equals i.
  for (int32_t i = 0; i < EFFECT_VOICE_COUNT; ++i) EXPECT_EQ(play_effect(7, 44100, 0, 4096, 4096, -1), i);
  EXPECT_EQ(play_effect(7, 44100, 0, 4096, 4096, -1), -1);
  run_callback(8192);  // 64 frames each: all eight finish in this buffer
  EXPECT_EQ(play_effect(7, 44100, 0, 4096, 4096, -1), 0);
}

TEST_F(MixerTest, DelayedEffectStartsOnAGroupOfEightFrames) {
  register_effect(8, steady, 64);
  int32_t voice = play_effect(8, 44100, 250, 32767, 32767, -1);
  ASSERT_GE(voice, 0);
  // 250 ms at 44100 Hz is 11025 frames.
  EXPECT_EQ(effect_voices[voice].delay_frames.load(), 11025);
  int32_t first_frame = -1;
  int32_t sounding_frames = 0;
  for (int32_t call = 0; call < 4; ++call) {
    std::vector<int16_t> out = run_callback(8192);  // silence from an empty queue, plus the effect
    for (int32_t f = 0; f < 4096; ++f) {
      if (out[static_cast<size_t>(2 * f)] == 0) continue;
      // 100 at volume 32767 rounds down to 99, and the mix scales 8-bit effect values by 128 to
      // reach the 16-bit range.
      EXPECT_EQ(out[static_cast<size_t>(2 * f)], 99 * 128);
      if (first_frame < 0) first_frame = call * 4096 + f;
      ++sounding_frames;
    }
  }
  // 11025 is not a multiple of 8, so the start moves up to 1379 * 8 = 11032, which is frame 2840
  // of the third callback.
  EXPECT_EQ(first_frame, 11032);
  EXPECT_EQ(sounding_frames, 64);
  EXPECT_LE(effect_voices[voice].remaining_frames.load(), 0);
}

int8_t saturate8(int32_t v) { return static_cast<int8_t>(std::clamp(v, -128, 127)); }
int16_t saturate16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Eight busy voices of loud noise with lengths that are not whole groups, over loud music.
TEST_F(MixerTest, EightVoicesMixWithSaturationInWholeGroups) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> byte(-128, 127);
  static int8_t noise[EFFECT_VOICE_COUNT][3000];
  // Entries above 3000 are capped at registration, as the noise arrays are that long. Voice 3
  // still renders 4000 frames, because its 3000 samples are stretched from 33075 to 44100 Hz.
  const int32_t lengths[EFFECT_VOICE_COUNT] = {3000, 2001, 1003, 4000, 2500, 17, 3999, 2048};
  for (int32_t v = 0; v < EFFECT_VOICE_COUNT; ++v) {
    for (int8_t& b : noise[v]) b = static_cast<int8_t>(byte(rng));
    // Skips table entry 3, which EffectsAreResampledAndScaled expects to be empty.
    register_effect(v < 3 ? v : v + 1, noise[v], std::min(lengths[v], 3000));
  }
  for (int32_t v = 0; v < EFFECT_VOICE_COUNT; ++v)
    ASSERT_EQ(play_effect(v < 3 ? v : v + 1, v == 3 ? 33075 : 44100, 0, 32767, 30000, -1), v);
  // The renderings and lengths are copied before the callback runs, because mixing counts
  // remaining_frames down.
  std::vector<int8_t> voices[EFFECT_VOICE_COUNT];
  int32_t frames[EFFECT_VOICE_COUNT];
  for (int32_t v = 0; v < EFFECT_VOICE_COUNT; ++v) {
    frames[v] = effect_voices[v].remaining_frames.load();
    voices[v].assign(effect_voices[v].voice_buffer, effect_voices[v].voice_buffer + 2 * frames[v]);
  }

  std::vector<int16_t> stream(8192);
  for (int16_t& s : stream) s = static_cast<int16_t>(byte(rng) * 256);
  // The longest voice has 4000 frames and ends inside the first buffer of 4096. The second pass
  // therefore checks that finished voices leave the music alone.
  for (int32_t call = 0; call < 2; ++call) {
    int32_t fed = 0;
    while (fed < 8192) fed += audio_feed(stream.data() + fed, 8192 - fed);
    std::vector<int16_t> out = run_callback(8192);
    for (int32_t i = 0; i < 8192; ++i) {
      int32_t frame = call * 4096 + i / 2;
      int8_t sum = 0;
      for (int32_t v = 0; v < EFFECT_VOICE_COUNT; ++v) {
        // A length of 17 is mixed as 24 frames, of which the last 7 must add nothing.
        int32_t played = (frames[v] + 7) / 8 * 8;  // whole groups, silent past the end
        int32_t b = frame < frames[v] ? voices[v][static_cast<size_t>(2 * frame + i % 2)] : 0;
        // The sum is clamped after each voice, so the order of voices matters: 100, 100 and -50
        // give 127 and then 77, not 127.
        if (frame < played) sum = saturate8(sum + b);
      }
      // A second clamp applies once the effects meet the music: 32512 + 127 * 128 is 48768, which
      // becomes 32767.
      ASSERT_EQ(out[static_cast<size_t>(i)], saturate16(stream[static_cast<size_t>(i)] + sum * 128))
          << "call " << call << " value " << i;
    }
  }
}

}  // namespace
