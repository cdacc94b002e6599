// The SDL audio device: 16-bit signed little-endian output driven by audio_callback.
#pragma once
#include <cstdint>

// Opens the device at rate and starts playback; prints "SDL OpenAudio failed" and exits
// with status 1 when it cannot open.
void open_audio(int32_t rate, int32_t channels);
void close_audio();
