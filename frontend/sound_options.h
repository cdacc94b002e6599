// The sound options screen: music and effect volumes, the track dividers and the audio loop.
#pragma once
#include <cstdint>

constexpr int32_t SOUND_ROWS = 6;
constexpr int32_t SOUND_EXIT_ROW = 5;
constexpr int32_t VOLUME_STEP = 10;  // percent
constexpr int32_t VOLUME_FLOOR = 20;  // a decrease never goes below it
constexpr int32_t VOLUME_CEILING = 100;

struct SoundOptions {
  int32_t row = 0;  // highlighted row
};

// One frame without its end: draw, both polls, and the rows' changes to the settings.
// Returns 1 when the screen is left, else 0.
int32_t sound_options_frame(SoundOptions& screen);

// The screen's loop; the changes are saved when the main menu is next left.
void sound_options();
