// The title and credits screen that plays once at start-up.
#pragma once
#include <cstdint>

constexpr int32_t TITLE_LAST_FRAME = 280;
constexpr int32_t TITLE_SHOWN_FRAMES = 180;  // later frames are drawn but not presented

// Frame i of the title (0..280): the fades and slides of its phase, and its sound effects.
void title_frame(int32_t frame);

// The 281 frames (about 5.6 s) with the audio device open; reads no input.
void show_title();
