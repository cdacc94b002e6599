// The window sizes on offer for a desktop, the cycle of the video options' Window Size, and the
// -scale and -desktop options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "frontend/video_options.h"
#include "frontend/window_size.h"
#include "library/options_file.h"
#include "program/startup.h"

namespace {

struct DesktopCase {
  ScreenSize desktop;
  int game_width;
  int32_t largest;                   // largest whole multiple that fits
  std::vector<int32_t> cycle;        // Window Size from 1x on, until it comes back to 1x
};

TEST(WindowSize, SizesOnOfferForEachDesktop) {
  const int32_t D = WINDOW_SIZE_DESKTOP;
  const DesktopCase cases[] = {
      {{640, 400}, 640, 1, {1}},  // not even 1x fits: no desktop size either
      {{1024, 768}, 640, 1, {1, D}},
      {{1280, 960}, 640, 2, {1, 2, D}},
      {{1920, 1080}, 640, 2, {1, 2, D}},
      {{1920, 1080}, 720, 2, {1, 2, D}},
      {{2560, 1440}, 640, 3, {1, 2, 3, D}},
      {{2560, 1440}, 720, 3, {1, 2, 3, D}},
      {{2100, 1440}, 720, 2, {1, 2, D}},  // 3 x 720 is 2160 wide
      {{3840, 2160}, 640, 3, {1, 2, 3, D}},
  };
  for (const DesktopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktop.width << "x" << c.desktop.height << " game " << c.game_width);
    EXPECT_EQ(largest_fitting_scale(c.desktop, c.game_width), c.largest);
    std::vector<int32_t> cycle = {1};
    for (int32_t size = next_window_size(1, c.desktop.width, c.desktop.height, c.game_width); size != 1 && cycle.size() < 8;
         size = next_window_size(size, c.desktop.width, c.desktop.height, c.game_width)) {
      cycle.push_back(size);
    }
    EXPECT_EQ(cycle, c.cycle);
    // A saved or given multiple too large for this desktop opens at the largest that fits.
    EXPECT_EQ(fitting_window_size(3, c.desktop, c.game_width), c.largest);
    EXPECT_EQ(fitting_window_size(D, c.desktop, c.game_width), D);
  }
}

struct OptionCase {
  std::vector<std::string> args;
  int32_t window_size;      // launch_window_size afterwards
  std::string songs_folder;
};

TEST(WindowSize, CommandLineOptions) {
  const OptionCase cases[] = {
      {{"./sd"}, -1, "./songs/"},
      {{"./sd", "-scale", "2"}, 2, "./songs/"},
      {{"./sd", "-scale", "3", "/music/"}, 3, "/music/"},
      {{"./sd", "-desktop"}, WINDOW_SIZE_DESKTOP, "./songs/"},
      {{"./sd", "-scale", "2", "-desktop"}, WINDOW_SIZE_DESKTOP, "./songs/"},  // the last counts
      {{"./sd", "-scale", "4"}, -1, "./songs/"},   // not a size on offer: refused, and not a folder
      {{"./sd", "-scale", "22"}, -1, "./songs/"},
      {{"./sd", "-scale"}, -1, "./songs/"},        // no value
  };
  for (const OptionCase& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    launch = LaunchOptions{};
    launch_window_size = -1;
    set_program_folders(argv[0]);
    apply_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(launch_window_size, c.window_size) << c.args.back();
    EXPECT_EQ(std::string(launch.songs_folder), c.songs_folder) << c.args.back();
    EXPECT_EQ(settings.video_flags, 0);  // the saved mode is not touched
  }
}

}  // namespace
