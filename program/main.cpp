// Program entry: folders (installed or not), save files, command line, start-up, then the outer loop.
#include <SDL/SDL.h>  // on Windows SDL's start-up code calls main, renamed SDL_main here

#include <cstdio>
#include <cstring>

#include "core/game_state.h"
#include "input/controller_reading.h"
#include "library/save_files.h"
#include "program/play_simulation.h"
#include "program/startup.h"

int main(int argc, char** argv) {
  // Each status or load message is one line: line buffering puts it in the output file as it
  // is printed, so a game that is stopped or killed still leaves what it said.
#ifdef _WIN32
  // The Windows C library buffers a line-buffered file fully: no buffering does the same.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
  if (argc < 1) {
    std::puts("Error!!: Invalid args");
    return 1;
  }
  // A virtual-clock run of a key plan: no window, no audio device, no save files.
  if (argc == 3 && std::strcmp(argv[1], "--simulate") == 0) return run_simulate_command(argv[2], nullptr);
  if (argc == 5 && std::strcmp(argv[1], "--simulate") == 0 && std::strcmp(argv[3], "--keep-replay") == 0)
    return run_simulate_command(argv[2], argv[4]);
  set_program_folders(argv[0]);
  enter_install_folders("/proc/self/exe");
  load_save_files();
  apply_command_line(argc, argv);
  if (launch.xbox360_layout) apply_xbox360_layout();
  start_program();
  run_outer_loop();
}
