// The program folder, the songs folder argument and the options matched by prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/startup.h"

namespace {

// Checks how a command line becomes folders and option values. Each table row goes through run,
// which derives the folders from argv[0] before the arguments are applied, so a folder argument
// can replace the default. The other tests cover options added to existing flags and folders too
// long for their buffers.
struct CommandLineCase {
  std::vector<std::string> args;  // argv[0] first
  std::string program_folder;
  std::string songs_folder;
  int32_t video_flags;
  int32_t realtime_priority;
  int32_t xbox360_layout;
};

void run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // These globals outlive a case, so flags set by one row would otherwise show up in the next.
  settings.video_flags = 0;
  launch = LaunchOptions{};
  set_program_folders(argv[0]);
  apply_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, FoldersAndOptions) {
  // -fullscreen counts as -full, while -pa is too short for -pan and is taken as a songs folder.
  // The last folder given wins.
  const CommandLineCase cases[] = {
      {{"/opt/game/strumdeck-gl"}, "/opt/game/", "/opt/game/songs/", 0, 1, 0},
      {{"strumdeck-gl"}, "", "songs/", 0, 1, 0},
      {{"C:\\games\\strumdeck.exe"}, "C:\\games/", "C:\\games/songs/", 0, 1, 0},
      {{"./sd", "/music/charts"}, "./", "/music/charts/", 0, 1, 0},
      {{"./sd", "/music/charts/"}, "./", "/music/charts/", 0, 1, 0},
      {{"./sd", "d:\\charts\\"}, "./", "d:\\charts\\", 0, 1, 0},
      {{"./sd", "first", "second"}, "./", "second/", 0, 1, 0},
      {{"./sd", "-pan", "-full"}, "./", "./songs/", 3, 1, 0},
      {{"./sd", "-fullscreen", "-normality", "-xbox360pad"}, "./", "./songs/", 2, 0, 1},
      {{"./sd", "-pa"}, "./", "-pa/", 0, 1, 0},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    run(c.args);
    EXPECT_EQ(launch.program_folder, c.program_folder);
    EXPECT_EQ(launch.songs_folder, c.songs_folder);
    EXPECT_EQ(settings.video_flags, c.video_flags);
    EXPECT_EQ(launch.realtime_priority, c.realtime_priority);
    EXPECT_EQ(launch.xbox360_layout, c.xbox360_layout);
  }
}

TEST(CommandLine, OptionsOverrideTheSettingsFile) {
  settings.video_flags = 0;
  launch = LaunchOptions{};
  // -full adds 2 to the 1 already there; replacing the value would give 2.
  settings.video_flags = 1;  // as a settings file might have said
  const char* args[] = {"./sd", "-full"};
  apply_command_line(2, const_cast<char**>(args));
  EXPECT_EQ(settings.video_flags, 3);
}

TEST(CommandLine, OverlongFoldersAreCutAndKeepTheirSeparator) {
  std::string long_folder(400, 'x');
  run({"./sd", long_folder});
  std::string songs = launch.songs_folder;
  // The cut leaves room for the slash: the text fills the buffer up to its terminator.
  EXPECT_EQ(songs.size(), sizeof launch.songs_folder - 1);
  EXPECT_EQ(songs.back(), '/');

  // This program folder, 302 characters long, is dropped whole, which leaves the songs folder
  // relative.
  run({"/" + std::string(300, 'p') + "/strumdeck-gl"});
  EXPECT_STREQ(launch.program_folder, "");
  EXPECT_STREQ(launch.songs_folder, "songs/");
}

}  // namespace
