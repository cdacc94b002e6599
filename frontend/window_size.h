// The game's window: its opening in the video mode, its size (whole multiples of the game's
// window, full screen as a borderless window at the desktop's own size), the player's resizing of
// the window and Alt+Return.
#pragma once
#include <cstdint>

#include "core/game_state.h"

struct ScreenSize {
  int width, height;
};

extern int32_t video_ready;  // 1 once set_video_mode has succeeded; main thread only

// 720 for the wide modes (bit 0 of the video flags), else 640.
int window_width(int32_t video_flags);

// Opens or re-opens the window in settings.video_flags' mode at the window size in force,
// falling back from full screen.
void set_video_mode();
// Frees the window's icon at shutdown.
void release_window_icon();

// -scale N or -desktop for this run (not saved); -1 when neither was given. Main thread.
extern int32_t launch_window_size;
// The size in force: 1..3 or WINDOW_SIZE_DESKTOP (library/options_file.h). Main thread.
extern int32_t window_size_now;

// The largest whole multiple (1 to 3) of a game window game_width x 480 that fits the
// desktop; 1 when none does.
int32_t largest_fitting_scale(ScreenSize desktop, int game_width);
// The size a window opens at for the size asked: a multiple that does not fit becomes the
// largest that does; the desktop size stays.
int32_t fitting_window_size(int32_t asked, ScreenSize desktop, int game_width);
// Whether a desktop has room for the picture at the game's own size, so that full screen can
// be a window of the desktop's size.
bool desktop_holds_game(ScreenSize desktop, int game_width);

// The desktop's size as measured before the window last opened.
ScreenSize desktop_size();

// Opens the window for settings.video_flags and window_size_now and sets window_mapping.
// Full screen (the flags' bit 1, or the desktop size) is a borderless window covering the
// desktop; a desktop smaller than the game falls back to the display mode switch and then to
// the 640 x 480 window as before. Exits with status 1 when no window opens.
void open_game_window();

// Main thread, at each event poll: a pending resize is applied (the renderer keeps its
// textures); Alt+Return switches between window and full screen, in a song too.
void follow_window_changes(bool song_loaded);
