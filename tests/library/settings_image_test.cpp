// Copies between the live settings and the settings file image, and the checks on the way in.
#include <gtest/gtest.h>

#include "tests/support/default_settings.h"

#include <cstring>

#include "library/settings_image.h"
#include "tests/library/library_support.h"

namespace {

// Settings unlike the defaults in every field the image holds.
void set_unusual_settings() {
  settings.pcm_volume = 37;
  settings.effects_volume = 12;
  settings.track1_volume_divider = 0;
  settings.track2_volume_divider = 0;
  settings.audio_loop = 1;
  // The image keeps gamma in whole thousandths, so the fourth decimal is there to be lost: 1.2345
  // is captured as 1234 and comes back as 1.234.
  settings.gamma = 1.2345f;
  settings.video_flags = 3;
  // The two device numbers differ so that swapped players show: player 0's 4 goes into the low
  // four bits and player 1's 1 into the high four, giving 0x14.
  settings.input_device[0] = 4;
  settings.input_device[1] = 1;
  settings.left_handed[0] = 1;
  settings.left_handed[1] = 0;
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    // The value mixes player and slot, so a copy that swaps the players fails; player 1's slot 0
    // holds 100 here, 10 for pad buttons and 5 for pad axes.
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) settings.key_bindings[p][i] = 100 * p + i;
    for (int i = 0; i < PAD_BUTTON_BINDING_COUNT; ++i) settings.pad_button_bindings[p][i] = 10 * p + i;
    for (int i = 0; i < PAD_AXIS_BINDING_COUNT; ++i) settings.pad_axis_bindings[p][i] = 5 * p + i;
  }
}

TEST(SettingsImage, CaptureThenApplyRestoresEverything) {
  // Clearing the image first means the nonzero values checked below can only have come from
  // capture_settings().
  std::memset(&settings_image, 0, sizeof settings_image);
  set_unusual_settings();
  capture_settings();
  EXPECT_EQ(settings_image.magic, SAVE_MAGIC);
  // Handedness is a bit mask with player 0 in bit 0, so a left-handed player 0 and a right-handed
  // player 1 give 1.
  EXPECT_EQ(settings_image.handedness, 1);
  EXPECT_EQ(settings_image.input_devices, 0x14);
  EXPECT_EQ(settings_image.gamma_milli, 1234) << "truncated toward zero";
  EXPECT_EQ(settings_image.reserved0, 0);

  // The live settings must go back to the defaults before the image is applied; otherwise the
  // checks would pass on values left by set_unusual_settings().
  restore_default_settings();
  gamma_calls = 0;
  apply_settings();
  EXPECT_EQ(settings.pcm_volume, 37);
  EXPECT_EQ(settings.effects_volume, 12);
  EXPECT_EQ(settings.track1_volume_divider, 0);
  EXPECT_EQ(settings.track2_volume_divider, 0);
  EXPECT_EQ(settings.audio_loop, 1);
  EXPECT_FLOAT_EQ(settings.gamma, 1.234f);
  EXPECT_EQ(settings.video_flags, 3);
  EXPECT_EQ(settings.input_device[0], 4);
  EXPECT_EQ(settings.input_device[1], 1);
  EXPECT_EQ(settings.left_handed[0], 1);
  EXPECT_EQ(settings.left_handed[1], 0);
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) EXPECT_EQ(settings.key_bindings[p][i], 100 * p + i);
    for (int i = 0; i < PAD_BUTTON_BINDING_COUNT; ++i) EXPECT_EQ(settings.pad_button_bindings[p][i], 10 * p + i);
    for (int i = 0; i < PAD_AXIS_BINDING_COUNT; ++i) EXPECT_EQ(settings.pad_axis_bindings[p][i], 5 * p + i);
  }
  EXPECT_EQ(gamma_calls, 1);
  EXPECT_FLOAT_EQ(recorded_gamma, 1.234f);
}

// With a magic other than SAVE_MAGIC, apply_settings() still takes one group of fields from the
// image, while devices, bindings, audio loop and gamma keep their live values, here the defaults.
TEST(SettingsImage, WrongMagicAppliesOnlyVideoHandednessVolumesAndDividers) {
  set_unusual_settings();
  settings.left_handed[1] = 1;
  capture_settings();
  // This has to follow capture_settings(), which writes SAVE_MAGIC into the image.
  settings_image.magic = 0x12345678;
  restore_default_settings();
  gamma_calls = 0;
  apply_settings();
  EXPECT_EQ(settings.video_flags, 3);
  EXPECT_EQ(settings.left_handed[0], 1);
  EXPECT_EQ(settings.left_handed[1], 1);
  EXPECT_EQ(settings.pcm_volume, 37);
  EXPECT_EQ(settings.effects_volume, 12);
  EXPECT_EQ(settings.track1_volume_divider, 0);
  EXPECT_EQ(settings.track2_volume_divider, 0);
  EXPECT_EQ(settings.input_device[0], INPUT_KEYBOARD);
  EXPECT_EQ(settings.input_device[1], INPUT_KEYBOARD);
  EXPECT_EQ(settings.key_bindings[0][0], 282);
  EXPECT_EQ(settings.pad_button_bindings[1][8], -1);
  EXPECT_EQ(settings.pad_axis_bindings[0][0], -1);
  EXPECT_EQ(settings.audio_loop, 2);
  EXPECT_FLOAT_EQ(settings.gamma, 1.0f);
  EXPECT_EQ(settings_image.gamma_milli, 1234) << "the image's gamma is not clamped either";
  EXPECT_EQ(gamma_calls, 0);
}

// Gamma is held to 500..4000 thousandths and the clamped number is written back to the image:
// 10000 turns into 4.0 live and 4000 stored. Volumes have just an upper limit, so 101 turns into
// 100 while -5 and -300 pass through. Video flags pass unchanged, -1 included.
TEST(SettingsImage, StoredValuesOnTheWayIn) {
  struct Case {
    int32_t gamma_milli;
    int16_t pcm_volume;
    int16_t effects_volume;
    int16_t video_flags;
    float want_gamma;
    int32_t want_gamma_milli;  // left in the image
    int32_t want_pcm;
    int32_t want_effects;
    int32_t want_video;
  };
  const Case cases[] = {
      {0, 250, 101, 1, 0.5f, 500, 100, 100, 1},
      {10000, -5, 100, -1, 4.0f, 4000, -5, 100, -1},
      {1500, 100, -300, 2, 1.5f, 1500, 100, -300, 2},
      {-7, 0, 0, 0, 0.5f, 500, 0, 0, 0},
      {500, 101, 32767, 0, 0.5f, 500, 100, 100, 0},
      {4000, 100, 70, 0, 4.0f, 4000, 100, 70, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma_milli);
    restore_default_settings();
    // Capturing the defaults gives the image a matching magic, without which apply_settings()
    // would leave gamma alone; the four values under test are then put over it.
    capture_settings();
    settings_image.gamma_milli = c.gamma_milli;
    settings_image.pcm_volume = c.pcm_volume;
    settings_image.effects_volume = c.effects_volume;
    settings_image.video_flags = c.video_flags;
    apply_settings();
    EXPECT_FLOAT_EQ(settings.gamma, c.want_gamma);
    EXPECT_FLOAT_EQ(recorded_gamma, c.want_gamma);
    EXPECT_EQ(settings_image.gamma_milli, c.want_gamma_milli);
    EXPECT_EQ(settings.pcm_volume, c.want_pcm);
    EXPECT_EQ(settings.effects_volume, c.want_effects);
    EXPECT_EQ(settings.video_flags, c.want_video);
  }
}

// The low four bits of the device byte belong to player 0 and the high four to player 1, so 0x42
// gives 2 and 4. In handedness only bits 0 and 1 count, and each arrives as 0 or 1, so 0xFFFF
// gives 1 and 1.
TEST(SettingsImage, DeviceNibblesAndHandednessBits) {
  struct Case {
    uint8_t devices;
    uint16_t handedness;
    int32_t device[2];
    int32_t left[2];
  };
  const Case cases[] = {
      {0x00, 0, {0, 0}, {0, 0}},
      {0x42, 1, {2, 4}, {1, 0}},
      {0xF7, 2, {7, 15}, {0, 1}},  // out of range: used unchanged
      {0x11, 0xFFFF, {1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    restore_default_settings();
    capture_settings();
    settings_image.input_devices = c.devices;
    settings_image.handedness = c.handedness;
    apply_settings();
    EXPECT_EQ(settings.input_device[0], c.device[0]) << int(c.devices);
    EXPECT_EQ(settings.input_device[1], c.device[1]) << int(c.devices);
    EXPECT_EQ(settings.left_handed[0], c.left[0]) << c.handedness;
    EXPECT_EQ(settings.left_handed[1], c.left[1]) << c.handedness;
  }
}

// A divider is one bit: a file's 7 or 255 is applied, shown and saved again as 1.
TEST(SettingsImage, DividersKeepTheirLowestBit) {
  // The even bytes matter: 254 and 6 must become 0, which tells taking the lowest bit from turning
  // anything nonzero into 1.
  const uint8_t stored[][2] = {{7, 255}, {254, 6}, {1, 0}};
  for (const auto& bytes : stored) {
    restore_default_settings();
    capture_settings();
    settings_image.track1_volume_divider = bytes[0];
    settings_image.track2_volume_divider = bytes[1];
    apply_settings();
    EXPECT_EQ(settings.track1_volume_divider.load(), bytes[0] & 1) << int(bytes[0]);
    EXPECT_EQ(settings.track2_volume_divider.load(), bytes[1] & 1) << int(bytes[1]);
    capture_settings();
    EXPECT_EQ(settings_image.track1_volume_divider, bytes[0] & 1);
    EXPECT_EQ(settings_image.track2_volume_divider, bytes[1] & 1);
  }
}

}  // namespace
