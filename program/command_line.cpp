// The program, songs and save folders, the command-line options and the developer's
// requested song.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/game_state.h"
#include "frontend/window_size.h"
#include "library/options_file.h"
#include "library/song_library.h"
#include "program/replay_playback.h"
#include "program/startup.h"

RequestedSong requested_song;
int32_t launch_window_size = -1;

namespace {

struct DifficultyName {
  const char* name;
  int32_t difficulty;
};
constexpr DifficultyName DIFFICULTY_NAMES[] = {{"easy", DIFFICULTY_EASY},
                                               {"medium", DIFFICULTY_MEDIUM},
                                               {"hard", DIFFICULTY_HARD},
                                               {"expert", DIFFICULTY_EXPERT},
                                               {"3keys", DIFFICULTY_THREE_KEYS}};

namespace fs = std::filesystem;

// The folder the installed program was started from, with a trailing separator: a relative
// songs folder on its command line still means one below it. Empty otherwise.
std::string start_folder;

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_prefix(const char* arg, const char* option) {
  return std::strncmp(arg, option, std::strlen(option)) == 0;
}

// Texts are cut to their fields; the cut keeps room for the trailing separator.
void set_songs_folder(const char* given) {
  std::string anchored;
  if (!start_folder.empty() && !is_separator(given[0])) anchored = start_folder + given;
  const char* folder = anchored.empty() ? given : anchored.c_str();
  size_t length = strnlen(folder, sizeof launch.songs_folder - 2);
  std::memcpy(launch.songs_folder, folder, length);
  if (length == 0 || !is_separator(folder[length - 1])) launch.songs_folder[length++] = launch.path_separator;
  launch.songs_folder[length] = 0;
}

// "--play <folder>": the folder gets a trailing separator; one that does not fit is refused.
void request_song(const char* folder) {
  size_t length = std::strlen(folder);
  bool needs_separator = length == 0 || !is_separator(folder[length - 1]);
  if (length == 0 || length + needs_separator >= sizeof requested_song.folder) {
    std::printf("--play: the song folder name is empty or too long\n");
    return;
  }
  std::memcpy(requested_song.folder, folder, length);
  if (needs_separator) requested_song.folder[length++] = launch.path_separator;
  requested_song.folder[length] = 0;
  requested_song.pending = 1;
}

void request_difficulty(const char* name) {
  for (const DifficultyName& d : DIFFICULTY_NAMES) {
    if (std::strcmp(name, d.name) == 0) {
      requested_song.difficulty = d.difficulty;
      return;
    }
  }
  std::printf("--difficulty: unknown level \"%s\"\n", name);
}

// The developer options; false when arg is none of them. Options that take a value consume
// the next argument.
bool apply_developer_option(int argc, char** argv, int* i) {
  const char* arg = argv[*i];
  bool play = std::strcmp(arg, "--play") == 0;
  if (play || std::strcmp(arg, "--difficulty") == 0) {
    if (*i + 1 >= argc) {
      std::printf("%s: missing value\n", arg);
      return true;
    }
    const char* value = argv[++*i];
    if (play)
      request_song(value);
    else
      request_difficulty(value);
    return true;
  }
  if (std::strcmp(arg, "--replay") == 0) {
    if (*i + 1 >= argc)
      std::printf("%s: missing value\n", arg);
    else
      request_replay(argv[++*i]);
    return true;
  }
  if (std::strcmp(arg, "--rhythm") == 0) {
    requested_song.rhythm_part = 1;
    return true;
  }
  if (std::strcmp(arg, "--training") == 0) {
    requested_song.speed_quarters = 3;
    return true;
  }
  return false;
}

// $XDG_DATA_HOME/strumdeck, or ~/.local/share/strumdeck without it (a relative value does
// not count); empty when neither is known.
std::string user_save_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/strumdeck";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/strumdeck";
  return {};
}

// Creates every missing folder of the path, private to the user as the data folders should be.
bool make_folders(const std::string& path) {
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    std::string part = path.substr(0, at);
#ifdef _WIN32
    if (mkdir(part.c_str()) != 0 && errno != EEXIST) return false;
#else
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
#endif
    if (at == std::string::npos) return fs::is_directory(part);
  }
}

// "-scale N": 1, 2 or 3 times the game's window for this run; the next argument is N.
void apply_scale_option(int argc, char** argv, int* i) {
  const char* value = *i + 1 < argc ? argv[++*i] : "";
  if (value[0] >= '1' && value[0] <= '0' + WINDOW_SIZE_MAX_SCALE && value[1] == 0) {
    launch_window_size = value[0] - '0';
  } else {
    std::printf("-scale: the window size is 1, 2 or 3, not \"%s\"\n", value);
  }
}

}  // namespace

int enter_install_folders(const char* executable) {
  std::error_code error;
  fs::path program = fs::canonical(executable, error);
  if (error) return 0;
  fs::path songs = fs::canonical(program.parent_path() / STRUMDECK_SONGS_FROM_BINDIR, error);
  if (error || !fs::is_directory(songs) || songs.string().size() + 2 > sizeof launch.songs_folder) return 0;
  std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%s%c", songs.string().c_str(), launch.path_separator);

  fs::path here = fs::current_path(error);
  if (!error) start_folder = here.string() + "/";
  std::string saves = user_save_folder();
  if (saves.empty() || !make_folders(saves) || chdir(saves.c_str()) != 0)
    std::printf("Save folder %s: not usable, saving in the current folder\n", saves.c_str());
  return 1;
}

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
    if (has_prefix(arg, "-scale")) {
      apply_scale_option(argc, argv, &i);
    } else if (has_prefix(arg, "-desktop")) {
      launch_window_size = WINDOW_SIZE_DESKTOP;
    } else if (has_prefix(arg, "-full")) {
      settings.video_flags |= 2;
    } else if (has_prefix(arg, "-pan")) {
      settings.video_flags |= 1;
    } else if (has_prefix(arg, "-normal")) {
      launch.realtime_priority = 0;
    } else if (has_prefix(arg, "-xbox360")) {
      launch.xbox360_layout = 1;
    } else if (!apply_developer_option(argc, argv, &i)) {
      set_songs_folder(arg);
    }
  }
}

void select_requested_song() {
  SongEntry& entry = song_table[0];
  entry = SongEntry{};
  std::snprintf(entry.folder, sizeof entry.folder, "%s", requested_song.folder);
  std::snprintf(entry.name, sizeof entry.name, "Unknown");
  std::snprintf(entry.artist, sizeof entry.artist, "Unknown");
  char ini[sizeof requested_song.folder + 16];
  std::snprintf(ini, sizeof ini, "%ssong.ini", requested_song.folder);
  read_song_ini(ini, &entry);
  song_count = 1;
  session.selected_song = 0;
}
