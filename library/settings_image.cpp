// Copies between the live settings and the settings file image.
#include "library/settings_image.h"

#include <algorithm>
#include <cstring>

#include "render/renderer.h"

// Moves settings between their in-memory form and one shared packed record, squeezing small values
// into bits and storing gamma as a whole number. capture_settings fills the record from
// `settings`; apply_settings goes the other way, so the record must be filled first. Neither opens
// a file: both work on settings_image alone.
SettingsImage settings_image;

void capture_settings() {
  SettingsImage& img = settings_image;
  img.magic = SAVE_MAGIC;
  img.video_flags = static_cast<int16_t>(settings.video_flags);
  // One bit per player: both left-handed gives 3, only player 2 gives 2.
  img.handedness = static_cast<uint16_t>((settings.left_handed[0] & 1) | ((settings.left_handed[1] & 1) << 1));
  img.pcm_volume = static_cast<int16_t>(settings.pcm_volume.load());
  img.track1_volume_divider = static_cast<uint8_t>(settings.track1_volume_divider.load());
  img.track2_volume_divider = static_cast<uint8_t>(settings.track2_volume_divider.load());
  img.effects_volume = static_cast<int16_t>(settings.effects_volume.load());
  // Devices 2 and 1 pack to 0x12; the masks keep one player's value out of the other's nibble.
  img.input_devices = static_cast<uint8_t>((settings.input_device[0] & 0x0F) | ((settings.input_device[1] & 0x0F) << 4));
  std::memcpy(img.key_bindings, settings.key_bindings, sizeof img.key_bindings);
  std::memcpy(img.pad_button_bindings, settings.pad_button_bindings, sizeof img.pad_button_bindings);
  std::memcpy(img.pad_axis_bindings, settings.pad_axis_bindings, sizeof img.pad_axis_bindings);
  img.audio_loop = settings.audio_loop;
  img.gamma_milli = static_cast<int32_t>(settings.gamma * 1000.0f);
}

void apply_settings() {
  SettingsImage& img = settings_image;
  settings.video_flags = img.video_flags;
  settings.left_handed[1] = (img.handedness >> 1) & 1;
  settings.left_handed[0] = img.handedness & 1;
  settings.pcm_volume = std::min<int32_t>(img.pcm_volume, 100);
  // A divider is one bit: a file's other bits would show as "8" and play as bit 0.
  settings.track1_volume_divider = img.track1_volume_divider & 1;
  settings.track2_volume_divider = img.track2_volume_divider & 1;
  settings.effects_volume = std::min<int32_t>(img.effects_volume, 100);
  // Returning here leaves devices, bindings, audio loop and gamma as they were, and set_gamma is
  // not called.
  if (img.magic != SAVE_MAGIC) return;

  settings.input_device[0] = img.input_devices & 0x0F;
  settings.input_device[1] = img.input_devices >> 4;
  std::memcpy(settings.key_bindings, img.key_bindings, sizeof img.key_bindings);
  std::memcpy(settings.pad_button_bindings, img.pad_button_bindings, sizeof img.pad_button_bindings);
  std::memcpy(settings.pad_axis_bindings, img.pad_axis_bindings, sizeof img.pad_axis_bindings);
  settings.audio_loop = img.audio_loop;
  // Clamped before the division: a stored 200 becomes 500, so gamma is 0.5.
  img.gamma_milli = std::clamp(img.gamma_milli, GAMMA_MILLI_MIN, GAMMA_MILLI_MAX);
  settings.gamma = static_cast<float>(img.gamma_milli) / 1000.0f;
  set_gamma(settings.gamma);
}
