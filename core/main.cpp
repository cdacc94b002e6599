// Program entry: folders, save files, command line, start-up, then the outer loop.
#include <cstdio>

#include "core/startup.h"

int main(int argc, char** argv) {
  if (argc < 1) {
    std::puts("Error!!: Invalid args");
    return 1;
  }
  set_program_folders(argv[0]);
  apply_command_line(argc, argv);
  start_program();
  run_outer_loop();
}
