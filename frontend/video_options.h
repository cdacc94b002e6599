// The video options screen: the four window modes and the gamma value.
#pragma once
#include <cstdint>

constexpr int32_t VIDEO_ROWS = 6;  // four modes, gamma, "Exit"
constexpr int32_t VIDEO_GAMMA_ROW = 4;
constexpr int32_t VIDEO_EXIT_ROW = 5;
constexpr float GAMMA_STEP = 0.025f;
constexpr float GAMMA_MIN = 0.5f;
constexpr float GAMMA_MAX = 4.0f;

// Held confirm and back buttons repeat: on the 51st poll held, then every 6th.
constexpr int32_t HOLD_REPEAT_AFTER = 50;
constexpr int32_t HOLD_REPEAT_RESTART = 45;

struct VideoOptions {
  int32_t row = 0;  // highlighted row; a mode row is that value of settings.video_flags
  // Consecutive polls with the button held, for the hold repeat.
  int32_t keys_confirm_polls = 0;
  int32_t keys_back_polls = 0;
  int32_t pads_confirm_polls = 0;
  int32_t pads_back_polls = 0;
};

enum class VideoStep { STAY, LEAVE, APPLY_MODE };

// One frame without its end: draw, both polls with the hold repeat, and the rows' actions
// (gamma changes take effect here; APPLY_MODE asks for the highlighted mode row).
VideoStep video_options_frame(VideoOptions& screen);

// The screen's loop: 0 when a video mode was applied, 1 when left without one.
int32_t video_options();
