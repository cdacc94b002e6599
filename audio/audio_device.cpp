// The SDL audio device around audio_callback.
#include "audio/audio_device.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "audio/mixer.h"

void open_audio(int32_t rate, int32_t channels) {
  prepare_audio(rate, channels);
  SDL_AudioSpec desired{};
  desired.freq = rate;
  desired.format = AUDIO_S16LSB;
  desired.channels = static_cast<Uint8>(audio_channels.load());
  desired.samples = static_cast<Uint16>(audio_buffer_samples.load() / audio_channels.load());
  desired.callback = audio_callback;
  desired.userdata = nullptr;
  // No obtained spec: SDL converts when the hardware differs.
  if (SDL_OpenAudio(&desired, nullptr) < 0) {
    std::puts("SDL OpenAudio failed");
    std::exit(1);
  }
  // SDL wrote the size of the device's calls into desired; a driver may grant other than asked.
  device_request_values = static_cast<int32_t>(desired.size / 2);
  SDL_PauseAudio(0);
}

void close_audio() { SDL_CloseAudio(); }
