// Program start-up, the "Loading..." screen, shutdown and the outer loop.
#pragma once
#include <cstdint>

#include "core/game_state.h"
#include "render/renderer.h"

// How far start-up came, read by shutdown_program: 1 SDL_Init, 2 video mode, 6 worker thread,
// 7 disk streaming thread, 8 frame clock timer. Main thread only.
extern int32_t startup_stage;

// Fills program_folder and songs_folder from argv[0].
void set_program_folders(const char* argv0);
// An installed program (its songs found at STRUMDECK_SONGS_FROM_BINDIR from the folder of
// executable, symbolic links resolved) plays those songs and keeps its save files in the
// user's data folder ($XDG_DATA_HOME/strumdeck, else ~/.local/share/strumdeck), created when
// missing and made the current folder; a relative songs folder on the command line stays
// relative to the folder it was started from. Returns 1 when installed; 0 changes nothing.
// Runs after set_program_folders and before the save files are read.
int enter_install_folders(const char* executable);
// Applies argv[1..]: the four options by prefix, the developer options of requested_song;
// any other argument names the songs folder.
void apply_command_line(int argc, char** argv);

constexpr int REQUESTED_FOLDER_SIZE = 256;  // the song worker's folder field

// One song to play straight from the command line, before the main menu, for developers:
// "--play <song folder> [--difficulty easy|medium|hard|expert|3keys] [--rhythm] [--training]".
// Main thread only.
struct RequestedSong {
  int32_t pending = 0;                      // 1 until the outer loop has played it
  char folder[REQUESTED_FOLDER_SIZE] = {};  // with a trailing separator
  int32_t difficulty = DIFFICULTY_EXPERT;
  int32_t rhythm_part = 0;                  // 1 with --rhythm
  int32_t speed_quarters = 4;               // normal speed, 3 with --training
};
extern RequestedSong requested_song;

// Puts the requested song into the song table as its only entry (name and artist from its
// song.ini, "Unknown" without one) and selects it, so the play screen shows its title.
void select_requested_song();

// "Loading..." in white on black, drawn and flushed but not presented.
void draw_loading_screen();
// The loading screen as one whole frame: drawn, one event polled, presented.
void show_loading_screen();
void shutdown_program();

// Everything from the save files to the first screen; exits with status 1 on a fatal failure.
void start_program();
[[noreturn]] void run_outer_loop();

// Plays the song the session names (chosen by the song selection, or filled in directly):
// play textures, the worker's release, the play loop, and the return to the menus' textures.
void play_chosen_song();
// The two halves of play_chosen_song around run_play_loop, for tools that run their own copy
// of the loop for a while: everything up to the worker's release, and everything after.
void begin_chosen_song();
void finish_chosen_song();

// The play counters so far (ticks served and lost, audio underruns) into the file
// STRUMDECK_COUNTERS_FILE names, for the speed measurements and the scripted player; nothing
// when it is unset. Written at each song's end and at the program's end.
void write_run_counters();

// play_frame in two steps: the chart positions, the clear and the play screen, flushed; then
// the present and the worker's wake-up. Between them the frame can be read back.
void draw_play_frame();
void show_play_frame();
