// cmake --install into a temporary prefix: the freedesktop layout, and the installed program,
// started from another (read-only) folder, playing its installed songs and keeping its save
// files in the user's data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/game_state.h"
#include "library/save_files.h"
#include "library/song_library.h"
#include "program/startup.h"
#include "tests/support/game_window.h"
#include "tests/support/private_display.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class Installed : public ::testing::Test {
 protected:
  static TempFolder* temp;
  static fs::path prefix, songs, start, home, data;

  static void SetUpTestSuite() {
    temp = new TempFolder;
    prefix = temp->path / "prefix";
    start = temp->path / "start";
    home = temp->path / "home";
    data = temp->path / "data";  // not made: the program makes it
    songs = prefix / "share/strumdeck/songs";
    fs::create_directories(start);
    fs::create_directories(home);
    chmod(start.c_str(), 0555);
    std::string command = "cmake --install '" STRUMDECK_BINARY_DIR "' --prefix '" + prefix.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() {
    chmod(start.c_str(), 0755);
    delete temp;
  }
};

TempFolder* Installed::temp = nullptr;
fs::path Installed::prefix, Installed::songs, Installed::start, Installed::home, Installed::data;

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Installed, LayoutFollowsTheFreedesktopConventions) {
  const char* files[] = {
      "bin/strumdeck-gl", "bin/strumdeck-d3d",
      "share/applications/strumdeck.desktop",
      "share/icons/hicolor/48x48/apps/strumdeck.png", "share/icons/hicolor/128x128/apps/strumdeck.png",
      "share/icons/hicolor/256x256/apps/strumdeck.png",
      "share/doc/strumdeck/LICENSE", "share/doc/strumdeck/README.md",
      "share/strumdeck/songs/pack_demo/title.txt",
  };
  for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;
  for (const char* program : {"bin/strumdeck-gl", "bin/strumdeck-d3d"}) EXPECT_EQ(access((prefix / program).c_str(), X_OK), 0);
  for (const char* song : {"pack_demo/first_light", "pack_demo/amber_waltz", "open_road_shuffle"}) {
    for (const char* f : {"song.ini", "notes.mid", "guitar.ogg", "song.ogg", "rhythm.ogg", "LICENSE"})
      EXPECT_TRUE(fs::is_regular_file(songs / song / f)) << song << "/" << f;
  }
  for (const char* f : {"song.ini", "notes.mid", "guitar.ogg", "rhythm.ogg", "drums.ogg", "bass.ogg", "keys.ogg", "LICENSE"})
    EXPECT_TRUE(fs::is_regular_file(songs / "named_tracks_shuffle" / f)) << f;
  // The entry starts an installed program and names the installed icon.
  std::string entry = read_text(prefix / "share/applications/strumdeck.desktop");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nExec=strumdeck-gl\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=strumdeck\n"), std::string::npos);
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
}

// Whether the game's window appears on the display within ten seconds.
bool game_window_appears() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSetErrorHandler(ignore_x_error);
  bool found = find_game_window(display) != 0;
  XCloseDisplay(display);
  return found;
}

TEST_F(Installed, ProgramStartsHeadlessWithItsCurrentFolderInTheUserDataFolder) {
  // A display of its own, so the window found by its caption is this program's.
  ASSERT_TRUE(start_private_display("1024x768x24"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    if (chdir(start.c_str()) != 0) _exit(126);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    std::string program = (prefix / "bin/strumdeck-gl").string();
    execl(program.c_str(), program.c_str(), "-normal", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  EXPECT_TRUE(game_window_appears());
  std::error_code error;
  fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the outer loop runs a few frames
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string output = read_all(fds[0]);
  stop_private_display();

  EXPECT_EQ(cwd, data / "strumdeck");
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("n_sticks"), std::string::npos) << output;
  EXPECT_NE(output.find("End Of Program"), std::string::npos) << output;
  EXPECT_EQ(output.find("Save folder"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(data / "strumdeck" / "strumdeck.dat")) << "SIGTERM saves as Program Exit does";
  struct stat info{};
  ASSERT_EQ(stat((data / "strumdeck").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// What the installed program does at start-up, followed in this process: its songs, a scan of
// them, a save, and a songs folder named relative to where it was started.
TEST_F(Installed, InstalledFoldersHoldTheSongsAndTheSaveFiles) {
  fs::path test_folder = fs::current_path();
  ASSERT_EQ(chdir(start.c_str()), 0);
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ~/.local/share counts instead
  setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(enter_install_folders((prefix / "bin/strumdeck-gl").c_str()), 1);
  const fs::path saves = home / ".local/share/strumdeck";
  EXPECT_EQ(fs::current_path(), saves);
  EXPECT_EQ(std::string(launch.songs_folder), fs::canonical(songs).string() + "/");

  scan_song_folder(nullptr);
  EXPECT_EQ(song_count, 4);
  init_save_images();
  EXPECT_EQ(save_all(), 0);
  for (const char* f : {SETTINGS_FILE_NAME, SCORES_FILE_NAME}) {
    EXPECT_TRUE(fs::is_regular_file(saves / f)) << f;
    EXPECT_FALSE(fs::exists(start / f)) << f;
  }

  char name[] = "strumdeck-gl";
  char folder[] = "my songs";
  char* argv[] = {name, folder};
  apply_command_line(2, argv);
  EXPECT_EQ(std::string(launch.songs_folder), (start / "my songs").string() + "/");

  // A program outside an install changes nothing.
  ASSERT_EQ(chdir(test_folder.c_str()), 0);
  EXPECT_EQ(enter_install_folders(STRUMDECK_BINARY_DIR "/strumdeck-gl"), 0);
  EXPECT_EQ(fs::current_path(), test_folder);
}

}  // namespace
