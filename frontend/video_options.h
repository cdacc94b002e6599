// The video options screen: the four window modes, the gamma value and the window size.
#pragma once
#include <cstdint>

constexpr int32_t VIDEO_ROWS = 7;  // four modes, gamma, window size, "Exit"
constexpr int32_t VIDEO_GAMMA_ROW = 4;
constexpr int32_t VIDEO_SIZE_ROW = 5;
constexpr int32_t VIDEO_EXIT_ROW = 6;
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

enum class VideoStep { STAY, LEAVE, APPLY_MODE, NEXT_SIZE };

// One frame without its end: draw, both polls with the hold repeat, and the rows' actions
// (gamma changes take effect here; APPLY_MODE asks for the highlighted mode row, NEXT_SIZE
// for the next window size).
VideoStep video_options_frame(VideoOptions& screen);

// The screen's loop: 0 when a video mode was applied, 1 when left without one. A new window
// size applies at once (saved with the settings) and the screen stays.
int32_t video_options();

// The window size after `size` in the cycle 1x, 2x, 3x, Desktop, skipping the multiples that
// do not fit the desktop (and Desktop when the game does not fit it).
int32_t next_window_size(int32_t size, int desktop_width, int desktop_height, int game_width);

// The window opened again in the mode and size in force, with the menus' textures and text
// state rebuilt: for a change of mode outside songs.
void reopen_window_in_menus();
