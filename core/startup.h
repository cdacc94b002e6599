// Program start-up, video mode, the "Loading..." screen, shutdown and the outer loop.
#pragma once
#include <cstdint>

#include "render/renderer.h"

// How far start-up came, read by shutdown_program: 1 SDL_Init, 2 video mode, 6 worker thread,
// 7 disk streaming thread, 8 frame clock timer. Main thread only.
extern int32_t startup_stage;
extern int32_t video_ready;           // 1 once set_video_mode has succeeded; main thread only

// Fills program_folder and songs_folder from argv[0].
void set_program_folders(const char* argv0);
// An installed program (its songs found at STRUMDECK_SONGS_FROM_BINDIR from the folder of
// executable, symbolic links resolved) plays those songs and keeps its save files in the
// user's data folder ($XDG_DATA_HOME/strumdeck, else ~/.local/share/strumdeck), created when
// missing and made the current folder; a relative songs folder on the command line stays
// relative to the folder it was started from. Returns 1 when installed; 0 changes nothing.
// Runs after set_program_folders and before the save files are read.
int enter_install_folders(const char* executable);
// Applies argv[1..]: the four options by prefix; any other argument names the songs folder.
void apply_command_line(int argc, char** argv);

// 720 for the wide modes (bit 0 of the video flags), else 640.
int window_width(int32_t video_flags);

// Opens or re-opens the window in settings.video_flags' mode, falling back from full screen.
void set_video_mode();
// "Loading..." in white on black, drawn and flushed but not presented.
void draw_loading_screen();
// The loading screen as one whole frame: drawn, one event polled, presented.
void show_loading_screen();
void set_song_running(int32_t value);
void shutdown_program();

// Everything from the save files to the first screen; exits with status 1 on a fatal failure.
void start_program();
[[noreturn]] void run_outer_loop();

// Plays the song the session names (chosen by the song selection, or filled in directly):
// play textures, the worker's release, the play loop, and the return to the menus' textures.
void play_chosen_song();
