// The music queue and the effect voices handed between a producer thread and the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "audio/mixer.h"

namespace {

int16_t music_value(int32_t i) { return static_cast<int16_t>((i * 37) % 20000 - 9999); }

class AudioHandover : public ::testing::TestWithParam<int32_t> {};

// The worker's side feeds a long stream in 7680-value chunks and starts silent effects
// while the audio thread plays (in calls of the parameter's size, values) and a third thread
// pops levels; every value must arrive once, in order, and the effects must leave the music
// untouched.
TEST_P(AudioHandover, EveryFedValueIsPlayedOnceInOrder) {
  const int32_t request = GetParam();
  constexpr int32_t TOTAL = 8192 * 150;
  static const int8_t silence[3000] = {};
  register_effect(9, silence, sizeof silence);
  audio_buffer_samples = 8192;
  prepare_audio(44100, 2);
  reset_effect_voices();

  std::atomic<int32_t> done{0};
  std::atomic<int32_t> effects_started{0};
  std::thread producer([&] {
    std::vector<int16_t> chunk(7680);
    int32_t fed = 0;
    int32_t passes = 0;
    // A request's worth beyond the total, so that the last call finds it whole.
    while (fed < TOTAL + request && !done.load()) {
      int32_t count = std::min<int32_t>(7680, TOTAL + request - fed);
      for (int32_t i = 0; i < count; ++i) chunk[static_cast<size_t>(i)] = music_value(fed + i);
      int32_t got = audio_feed(chunk.data(), count);
      fed += got;
      if (++passes % 7 == 0 && play_effect(9, 8000, passes % 3, 32767, 32767, passes % 2 ? 1 : -1) >= 0)
        effects_started.fetch_add(1);
      if (got == 0) std::this_thread::yield();
    }
  });
  std::thread levels([&] {
    while (!done.load()) {
      pop_audio_level();
      std::this_thread::yield();
    }
  });

  std::vector<int16_t> played;
  played.reserve(TOTAL);
  std::vector<int16_t> out(static_cast<size_t>(request));
  for (int32_t call = 0; call < 4000000 && static_cast<int32_t>(played.size()) < TOTAL; ++call) {
    audio_callback(nullptr, reinterpret_cast<uint8_t*>(out.data()), request * 2);
    if (std::any_of(out.begin(), out.end(), [](int16_t v) { return v != 0; }))
      played.insert(played.end(), out.begin(), out.end());
    else
      std::this_thread::yield();
  }
  done = 1;
  producer.join();
  levels.join();
  played.resize(std::min(played.size(), static_cast<size_t>(TOTAL)));
  ASSERT_EQ(static_cast<int32_t>(played.size()), TOTAL);
  for (int32_t i = 0; i < TOTAL; ++i) ASSERT_EQ(played[static_cast<size_t>(i)], music_value(i)) << i;
  EXPECT_GE(audio_frames_played.load(), TOTAL / 2);
  EXPECT_GT(effects_started.load(), 8);
  reset_effect_voices();
}

// The disk driver's whole buffers, the sound server's half buffers, and a size that does not
// divide a buffer.
INSTANTIATE_TEST_SUITE_P(RequestSizes, AudioHandover, ::testing::Values(8192, 4096, 3000));

}  // namespace
