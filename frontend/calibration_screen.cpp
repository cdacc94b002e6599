// The timing calibration's loop: the audio device that plays its clicks, the wall clock, and the
// strum polls between frames.
#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>

#include "audio/audio_device.h"
#include "audio/mixer.h"
#include "core/game_state.h"
#include "frontend/calibration.h"
#include "frontend/event_polling.h"
#include "library/options_file.h"
#include "render/renderer.h"

namespace {

// A frame's 20 ms wait, cut into polls so that a strum is timed to 2 ms rather than to its frame.
constexpr int32_t POLLS_PER_FRAME = 10;
constexpr uint32_t POLL_MS = 2;

// The device's music as it is handed over; main thread only.
struct ClickDevice {
  int8_t click[2 * CALIBRATION_CLICK_MAX_FRAMES];
  int32_t click_frames = 0;
  int16_t chunk[MUSIC_BUFFER_SAMPLES];
  uint32_t fed_frames = 0;  // frames handed to the device since it opened
  int32_t buffer_frames = 0;
  DeviceClock clock;
  std::chrono::steady_clock::time_point opened;
};
ClickDevice device;

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - device.opened).count();
}

int32_t clock_ms() {
  return device_clock_ms(device.clock, static_cast<uint32_t>(audio_frames_played.load()), device.buffer_frames,
                         wall_ms());
}

// Offers the device the music after what it holds: it takes what its queue has room for.
void feed(const Calibration& c) {
  const int32_t frames = std::min(feed_limit.load(), MUSIC_BUFFER_SAMPLES) / 2;
  calibration_music(c, device.chunk, device.fed_frames, frames, device.click, device.click_frames,
                    settings.pcm_volume.load());
  device.fed_frames += static_cast<uint32_t>(audio_feed(device.chunk, 2 * frames) / 2);
}

// The frame's wait with the device fed and the strum polled; CALIBRATION_LEAVE when the player left.
int32_t wait_polling(Calibration& c) {
  const bool measuring = c.step != CalibrationStep::RESULT;
  for (int32_t poll = 0; poll < POLLS_PER_FRAME; ++poll) {
    SDL_Delay(POLL_MS);
    feed(c);
    if (!measuring) continue;
    poll_one_event();
    if (calibration_poll(c, clock_ms()) == CALIBRATION_LEAVE) return CALIBRATION_LEAVE;
  }
  return CALIBRATION_STAY;
}

}  // namespace

void calibration_screen() {
  // The device buffer of play, so that the offsets measured are play's.
  const int32_t menu_buffer = audio_buffer_samples.load();
  audio_buffer_samples = settings.audio_loop == 1 ? MUSIC_BUFFER_SAMPLES : MUSIC_BUFFER_SAMPLES / 2;
  device.click_frames = render_effect_frames(device.click, CALIBRATION_CLICK_MAX_FRAMES, CALIBRATION_CLICK_EFFECT,
                                             CALIBRATION_CLICK_SAMPLE_RATE, CALIBRATION_RATE, 32767, 32767);
  device.fed_frames = 0;
  device.clock = DeviceClock{};
  device.opened = std::chrono::steady_clock::now();
  open_audio(CALIBRATION_RATE, 2);
  device.buffer_frames = audio_buffer_samples.load() / 2;
  Calibration c;
  calibration_start(c, clock_ms(), more_settings.audio_offset_ms, more_settings.video_offset_ms);
  for (;;) {
    feed(c);
    if (calibration_frame(c, clock_ms()) == CALIBRATION_LEAVE) break;
    poll_one_event();
    if (wait_polling(c) == CALIBRATION_LEAVE) break;
    present_frame();
    calibration_presented(c, clock_ms());
  }
  close_audio();
  audio_buffer_samples = menu_buffer;
}
