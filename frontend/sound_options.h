// The sound options screen: music and effect volumes, the track dividers, the audio loop and the
// way into the timing calibration.
#pragma once
#include <cstdint>

constexpr int32_t SOUND_ROWS = 7;
constexpr int32_t SOUND_CALIBRATION_ROW = 5;
constexpr int32_t SOUND_EXIT_ROW = 6;
constexpr int32_t VOLUME_STEP = 10;  // percent
constexpr int32_t VOLUME_FLOOR = 20;  // a decrease never goes below it
constexpr int32_t VOLUME_CEILING = 100;

struct SoundOptions {
  int32_t row = 0;  // highlighted row
};

constexpr int32_t SOUND_STAY = 0;
constexpr int32_t SOUND_LEAVE = 1;
constexpr int32_t SOUND_CALIBRATE = 2;  // confirm on the calibration row: its screen runs next

// One frame without its end: draw, both polls, and the rows' changes to the settings.
// Returns SOUND_LEAVE when the screen is left, SOUND_CALIBRATE, else SOUND_STAY.
int32_t sound_options_frame(SoundOptions& screen);

// The screen's loop; the changes are saved when the main menu is next left.
void sound_options();
