// The device callback with a full music buffer and eight busy effect voices (budget 20 us per
// 2048-frame buffer).
#include <benchmark/benchmark.h>

#include <random>

#include "audio/mixer.h"

namespace {

int8_t noise[485100];

void start_eight_voices() {
  reset_effect_voices();
  for (int32_t v = 0; v < EFFECT_VOICE_COUNT; ++v) play_effect(4, 44100, 0, 32767, 32767, -1);
}

void BM_CallbackEightVoices(benchmark::State& state) {
  std::mt19937 rng(1);
  for (int8_t& b : noise) b = static_cast<int8_t>(rng());
  register_effect(4, noise, sizeof noise);
  audio_buffer_samples = 4096;  // 2048 frames, the "Fast" buffer
  prepare_audio(44100, 2);
  start_eight_voices();
  for (int16_t* buffer : music_buffers)
    for (int32_t i = 0; i < 4096; ++i) buffer[i] = static_cast<int16_t>(rng());
  std::vector<int16_t> out(4096);
  int64_t calls = 0;
  for (auto _ : state) {
    // The voices last 236 buffers; restart them outside the measured time.
    if (effect_voices[EFFECT_VOICE_COUNT - 1].remaining_frames.load() <= 0) {
      state.PauseTiming();
      start_eight_voices();
      state.ResumeTiming();
    }
    music_written.store(music_played.load() + 4096);  // a full music buffer waits, as the worker keeps it
    audio_callback(nullptr, reinterpret_cast<uint8_t*>(out.data()), 4096 * 2);
    benchmark::DoNotOptimize(out.data());
    ++calls;
  }
  state.SetItemsProcessed(calls * 2048);
  reset_effect_voices();
}
BENCHMARK(BM_CallbackEightVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
