// The real SDL device through its disk driver: the file must hold exactly what was queued.
#include "audio/audio_device.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio/mixer.h"
#include "platform/os_threads.h"
#include "tests/support/temp_folder.h"

namespace {

int16_t music_value(int32_t i) { return static_cast<int16_t>((i * 37) % 2000 - 999); }

const int8_t chirp[400] = {20, -20, 35, -35, 50, -50, 10, -10, 5, 0, 40, -40};

struct DeviceCase {
  int32_t rate;
  int32_t buffer_samples;  // audio_buffer_samples before open_audio
  int32_t played_samples;  // values per device buffer after it
  const char* delay_ms;    // one buffer's duration, so the disk driver paces like a device
};

class AudioDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

// Queues a known stream and an effect that starts with the first callback; afterwards every
// buffer in the file, less the effect, is either silence (the queue was short) or the next
// buffer of the stream.
TEST_P(AudioDeviceTest, DiskDriverPlaysTheQueuedStreamAndTheEffect) {
  const DeviceCase& c = GetParam();
  TempFolder folder;
  std::string output = folder.file("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", c.delay_ms, 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();

  register_effect(5, chirp, sizeof chirp);
  audio_buffer_samples = c.buffer_samples;
  prepare_audio(c.rate, 2);
  reset_effect_voices();
  ASSERT_EQ(play_effect(5, 8000, 0, 32767, 16384, -1), 0);  // before the device: starts at frame 0
  const int32_t effect_frames = effect_voices[0].remaining_frames.load();
  std::vector<int8_t> effect(effect_voices[0].voice_buffer, effect_voices[0].voice_buffer + 2 * effect_frames);

  audio_buffer_samples = c.buffer_samples;
  open_audio(c.rate, 2);
  ASSERT_EQ(audio_buffer_samples.load(), c.played_samples);
  const int32_t total = c.played_samples * 6;
  std::vector<int16_t> stream(static_cast<size_t>(total));
  for (int32_t i = 0; i < total; ++i) stream[static_cast<size_t>(i)] = music_value(i);
  int32_t fed = 0;
  for (int i = 0; i < 5000 && fed < total; ++i) {
    int32_t got = audio_feed(stream.data() + fed, std::min(7680, total - fed));
    fed += got;
    if (got == 0) Sleep(2);
  }
  ASSERT_EQ(fed, total);
  for (int i = 0; i < 500 && audio_frames_played.load() < total / 2; ++i) Sleep(5);
  Sleep(150);  // the driver writes a buffer after the callback has filled it
  close_audio();
  SDL_Quit();
  ASSERT_EQ(audio_frames_played.load(), total / 2);

  std::vector<uint8_t> bytes = read_bytes(output);
  const size_t buffer_bytes = static_cast<size_t>(c.played_samples) * 2;
  ASSERT_EQ(bytes.size() % buffer_bytes, 0u);
  // While the device is still paused the driver writes silence of its own; the first
  // callback's buffer is the first that is not silent, since the effect starts there.
  size_t first = 0;
  while (first < bytes.size() && std::all_of(bytes.begin() + static_cast<long>(first),
                                             bytes.begin() + static_cast<long>(first + buffer_bytes),
                                             [](uint8_t b) { return b == 0; }))
    first += buffer_bytes;
  ASSERT_GE(bytes.size() - first, buffer_bytes * 6);
  int32_t next = 0;
  for (size_t at = first, value = 0; at < bytes.size(); at += buffer_bytes) {
    std::vector<int16_t> music(static_cast<size_t>(c.played_samples));
    bool silent = true;
    for (size_t i = 0; i < music.size(); ++i, ++value) {
      int16_t out = static_cast<int16_t>(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8);
      int32_t mixed = value < effect.size() ? effect[value] * 128 : 0;
      music[i] = static_cast<int16_t>(out - mixed);
      silent = silent && music[i] == 0;
    }
    if (silent) continue;
    ASSERT_LT(next, total) << "more music played than was queued";
    ASSERT_TRUE(std::equal(music.begin(), music.end(), stream.begin() + next)) << "buffer at byte " << at;
    next += c.played_samples;
  }
  EXPECT_EQ(next, total);
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioDeviceTest,
                         ::testing::Values(DeviceCase{44100, 8192, 8192, "93"},
                                           DeviceCase{33075, 8192, 4096, "62"}),  // Training, "Slow"
                         [](const auto& info) { return "Rate" + std::to_string(info.param.rate); });

TEST(AudioDeviceFailure, UnopenableDeviceEndsTheProgram) {
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        dup2(2, 1);  // the message goes to standard output
        open_audio(44100, 2);
      },
      ::testing::ExitedWithCode(1), "SDL OpenAudio failed");
}

}  // namespace
