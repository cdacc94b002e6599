// Byte layout of the settings file image and its copies to and from the live settings.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/game_state.h"

constexpr uint32_t SAVE_MAGIC = 0x1CACAFEA;
constexpr int SETTINGS_FILE_SIZE = 220;
constexpr int32_t GAMMA_MILLI_MIN = 500;
constexpr int32_t GAMMA_MILLI_MAX = 4000;

// The settings file is this record's raw little-endian bytes.
#pragma pack(push, 1)
struct SettingsImage {
  uint32_t magic;
  int16_t video_flags;
  uint16_t handedness;  // bit 0 player 1 left-handed, bit 1 player 2
  int16_t pcm_volume;
  uint8_t track1_volume_divider;
  uint8_t track2_volume_divider;
  int16_t effects_volume;
  uint8_t input_devices;  // low nibble player 1, high nibble player 2
  uint8_t reserved0;
  int32_t key_bindings[PLAYER_COUNT][KEY_BINDING_COUNT];
  int32_t pad_button_bindings[PLAYER_COUNT][PAD_BUTTON_BINDING_COUNT];
  int32_t pad_axis_bindings[PLAYER_COUNT][PAD_AXIS_BINDING_COUNT];
  int32_t audio_loop;
  int32_t gamma_milli;
  uint8_t reserved1[20];
};
#pragma pack(pop)

static_assert(sizeof(SettingsImage) == SETTINGS_FILE_SIZE);
static_assert(offsetof(SettingsImage, video_flags) == 4);
static_assert(offsetof(SettingsImage, handedness) == 6);
static_assert(offsetof(SettingsImage, pcm_volume) == 8);
static_assert(offsetof(SettingsImage, track1_volume_divider) == 10);
static_assert(offsetof(SettingsImage, track2_volume_divider) == 11);
static_assert(offsetof(SettingsImage, effects_volume) == 12);
static_assert(offsetof(SettingsImage, input_devices) == 14);
static_assert(offsetof(SettingsImage, key_bindings) == 16);
static_assert(offsetof(SettingsImage, key_bindings) + 40 == 56);
static_assert(offsetof(SettingsImage, pad_button_bindings) == 96);
static_assert(offsetof(SettingsImage, pad_axis_bindings) == 168);
static_assert(offsetof(SettingsImage, audio_loop) == 192);
static_assert(offsetof(SettingsImage, gamma_milli) == 196);
static_assert(offsetof(SettingsImage, reserved1) == 200);

extern SettingsImage settings_image;

// Copies `settings` into settings_image and stamps the magic.
void capture_settings();

// Copies settings_image into `settings`. A wrong magic applies only the video, handedness,
// volume and divider fields. Clamps the stored gamma (in the image too) and hands it to set_gamma.
void apply_settings();
