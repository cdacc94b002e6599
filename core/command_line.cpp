// The program and songs folders and the command-line options.
#include <cstdio>
#include <cstring>

#include "core/game_state.h"
#include "core/startup.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_prefix(const char* arg, const char* option) {
  return std::strncmp(arg, option, std::strlen(option)) == 0;
}

// Texts are cut to their fields; the cut keeps room for the trailing separator.
void set_songs_folder(const char* folder) {
  size_t length = strnlen(folder, sizeof launch.songs_folder - 2);
  std::memcpy(launch.songs_folder, folder, length);
  if (length == 0 || !is_separator(folder[length - 1])) launch.songs_folder[length++] = launch.path_separator;
  launch.songs_folder[length] = 0;
}

}  // namespace

void set_program_folders(const char* argv0) {
  size_t cut = 0;
  for (size_t i = 0; argv0[i]; ++i)
    if (is_separator(argv0[i])) cut = i + 1;
  if (cut >= sizeof launch.program_folder) cut = 0;  // a path that does not fit: use the current folder
  std::memcpy(launch.program_folder, argv0, cut);
  launch.program_folder[cut] = 0;
  if (cut > 0) launch.program_folder[cut - 1] = launch.path_separator;
  std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%ssongs%c", launch.program_folder,
                launch.path_separator);
}

void apply_command_line(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (has_prefix(arg, "-full")) {
      settings.video_flags |= 2;
    } else if (has_prefix(arg, "-pan")) {
      settings.video_flags |= 1;
    } else if (has_prefix(arg, "-normal")) {
      launch.realtime_priority = 0;
    } else if (has_prefix(arg, "-xbox360")) {
      launch.xbox360_layout = 1;
    } else {
      set_songs_folder(arg);
    }
  }
}
