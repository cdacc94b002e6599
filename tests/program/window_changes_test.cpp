// Both programs on a 1920 x 1080 screen: a resize of the window by the window system changes
// the picture's size, and Alt+Return switches to a full screen of the desktop's size and back,
// in the main menu and on the title, whose own sprite comes along, and under a window manager
// as without one. (Alt+Return in a song is the scripted player's: tests/player.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

constexpr unsigned long KEY_ALT = 0xFFE9;     // XK_Alt_L
constexpr unsigned long KEY_RETURN = 0xFF0D;  // XK_Return

// The columns left of x0 and from x1 on are black, and so are the rows above y0 and from y1 on.
bool bars_black(const Capture& c, int x0, int x1, int y0, int y1) {
  const Rgb black{0, 0, 0};
  const int outside = c.count({0, 0, x0, c.height}, black) + c.count({x1, 0, c.width, c.height}, black) +
                      c.count({x0, 0, x1, y0}, black) + c.count({x0, y1, x1, c.height}, black);
  const int area = c.width * c.height - (x1 - x0) * (y1 - y0);
  return outside == area;
}

// The picture fills x0..x1, y0..y1: something drawn near each of its edges.
bool picture_fills(const Capture& c, int x0, int x1, int y0, int y1) {
  const Rgb black{0, 0, 0};
  const int band = 8;
  for (Rect r : {Rect{x0, y0, x0 + band, y1}, Rect{x1 - band, y0, x1, y1}, Rect{x0, y0, x1, y0 + band},
                 Rect{x0, y1 - band, x1, y1}}) {
    if (c.count(r, black) == (r.x1 - r.x0) * (r.y1 - r.y0)) return false;
  }
  return true;
}

// Captures until the window is width x height with the picture in x0..x1, y0..y1 and black
// around it, or the time is up; the last capture.
Capture wait_for_picture(XSide& x, int width, int height, Rect picture, int timeout_ms) {
  Capture c;
  for (int waited = 0; waited < timeout_ms; waited += 100) {
    c = x.capture();
    if (c.width == width && c.height == height && bars_black(c, picture.x0, picture.x1, picture.y0, picture.y1) &&
        picture_fills(c, picture.x0, picture.x1, picture.y0, picture.y1)) {
      return c;
    }
    usleep(100000);
  }
  return c;
}

// The rows of a 640 x 480 picture that are one grey, not near black, from edge to edge: the
// title's grey-tinted banner drawn without its texture (the brown stage behind goes near black).
int flat_grey_rows(const Capture& c) {
  int rows = 0;
  for (int y = 0; y < c.height; ++y) {
    const uint8_t* first = &c.rgb[static_cast<size_t>(y) * c.width * 3];
    const int low = std::min({first[0], first[1], first[2]}), high = std::max({first[0], first[1], first[2]});
    if (low < 32 || high - low > Capture::TOLERANCE) continue;
    const Rgb colour{first[0], first[1], first[2]};
    if (c.count({0, y, c.width, y + 1}, colour) == c.width) ++rows;
  }
  return rows;
}

void alt_return(XSide& x) {
  x.key(KEY_ALT, true);
  usleep(60000);
  x.tap(KEY_RETURN);
  x.key(KEY_ALT, false);
}

class WindowChanges : public testing::TestWithParam<const char*> {
 protected:
  // The window is replaced at each mode change: requests on the old one fail harmlessly.
  static void SetUpTestSuite() { ignore_x_errors(); }
};

// The program in a 640 x 480 window on the display, silent; its output in program.log.
bool start_program(Child& program, const std::string& name, const TempFolder& work, const Xvfb& display) {
  return program.start(std::string(STRUMDECK_BINARY_DIR) + "/" + name, {"-normal"},
                       {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                        "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"},
                       work.path.string(), work.file("program.log"));
}

TEST_P(WindowChanges, ResizeAndAltReturn) {
  TempFolder work;
  Xvfb display;
  ASSERT_TRUE(display.start(work.file("xvfb.log"), "1920x1080x24"));
  Child program;
  ASSERT_TRUE(start_program(program, GetParam(), work, display));
  XSide x;
  ASSERT_TRUE(x.open(display.name()));
  ASSERT_TRUE(x.find_window(10000));
  Capture c = wait_for_picture(x, 640, 480, {0, 0, 640, 480}, 10000);
  ASSERT_EQ(c.width, 640);

  // 1000 x 600 holds the 4:3 picture at 800 x 600, 100 pixels in from either side.
  Child resize;
  ASSERT_TRUE(resize.start("/usr/bin/xdotool", {"search", "--name", "Strumdeck PC", "windowsize", "1000", "600"},
                           {"DISPLAY=" + display.name()}, "", work.file("xdotool.log")));
  EXPECT_EQ(resize.wait_exit(5000), 0);
  c = wait_for_picture(x, 1000, 600, {100, 0, 900, 600}, 5000);
  ASSERT_EQ(c.width, 1000);
  ASSERT_EQ(c.height, 600);
  EXPECT_TRUE(bars_black(c, 100, 900, 0, 600));
  EXPECT_TRUE(picture_fills(c, 100, 900, 0, 600));

  // Full screen: the desktop's size, the picture 1440 x 1080 in the middle.
  alt_return(x);
  ASSERT_TRUE(x.find_window(10000));
  c = wait_for_picture(x, 1920, 1080, {240, 0, 1680, 1080}, 10000);
  ASSERT_EQ(c.width, 1920);
  ASSERT_EQ(c.height, 1080);
  EXPECT_TRUE(bars_black(c, 240, 1680, 0, 1080));
  EXPECT_TRUE(picture_fills(c, 240, 1680, 0, 1080));

  // And back to the window at 1x.
  usleep(300000);
  alt_return(x);
  ASSERT_TRUE(x.find_window(10000));
  c = wait_for_picture(x, 640, 480, {0, 0, 640, 480}, 10000);
  EXPECT_EQ(c.width, 640);
  EXPECT_EQ(c.height, 480);
  EXPECT_TRUE(picture_fills(c, 0, 640, 0, 480));
  program.signal_and_reap(SIGTERM);
}

// "Position: X,Y" of the game's window as the window system places it on the screen, or "".
std::string window_position(const TempFolder& work, const std::string& display) {
  Child geometry;
  if (!geometry.start("/usr/bin/xdotool", {"search", "--name", "Strumdeck PC", "getwindowgeometry"},
                      {"DISPLAY=" + display}, "", work.file("geometry.txt")) ||
      geometry.wait_exit(5000) != 0) {
    return "";
  }
  std::ifstream in(work.file("geometry.txt"));
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const size_t at = text.find("Position: ");
  return at == std::string::npos ? "" : text.substr(at + 10, text.find(' ', at + 10) - at - 10);
}

// Waits until a window manager has announced itself on the root window (the property every
// manager that follows the desktop conventions sets), up to 5 s.
bool manager_running(const TempFolder& work, const std::string& display) {
  for (int tries = 0; tries < 50; ++tries, usleep(100000)) {
    Child query;
    if (!query.start("/usr/bin/xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, {"DISPLAY=" + display}, "",
                     work.file("wm_check.txt")) ||
        query.wait_exit(5000) != 0) {
      continue;
    }
    std::ifstream in(work.file("wm_check.txt"));
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.find("window id") != std::string::npos) return true;
  }
  return false;
}

// A window manager frames the window and places it; full screen is still the whole screen at
// its origin, without the frame, and Alt+Return again gives the framed window back.
TEST_P(WindowChanges, AltReturnUnderAWindowManager) {
  const std::string manager = find_on_path("openbox");
  if (manager.empty()) GTEST_SKIP() << "no openbox";
  TempFolder work;
  Xvfb display;
  ASSERT_TRUE(display.start(work.file("xvfb.log"), "1920x1080x24"));
  Child window_manager;
  ASSERT_TRUE(window_manager.start(manager, {}, {"DISPLAY=" + display.name(), "HOME=" + work.path.string()},
                                   work.path.string(), work.file("openbox.log")));
  ASSERT_TRUE(manager_running(work, display.name())) << "openbox did not start";
  Child program;
  ASSERT_TRUE(start_program(program, GetParam(), work, display));
  XSide x;
  ASSERT_TRUE(x.open(display.name()));
  ASSERT_TRUE(x.find_window(10000));
  Capture c = wait_for_picture(x, 640, 480, {0, 0, 640, 480}, 10000);
  ASSERT_EQ(c.width, 640);
  const std::string framed = window_position(work, display.name());
  EXPECT_NE(framed, "");
  EXPECT_NE(framed, "0,0") << "the window manager did not place the window";

  alt_return(x);
  ASSERT_TRUE(x.find_window(10000));
  c = wait_for_picture(x, 1920, 1080, {240, 0, 1680, 1080}, 10000);
  ASSERT_EQ(c.width, 1920);
  ASSERT_EQ(c.height, 1080);
  EXPECT_TRUE(bars_black(c, 240, 1680, 0, 1080));
  EXPECT_TRUE(picture_fills(c, 240, 1680, 0, 1080));
  EXPECT_EQ(window_position(work, display.name()), "0,0");

  usleep(300000);
  alt_return(x);
  ASSERT_TRUE(x.find_window(10000));
  c = wait_for_picture(x, 640, 480, {0, 0, 640, 480}, 10000);
  EXPECT_EQ(c.width, 640);
  EXPECT_TRUE(picture_fills(c, 0, 640, 0, 480));
  EXPECT_EQ(window_position(work, display.name()), framed);
  program.signal_and_reap(SIGTERM);
}

// The title's lower banner is a sprite of its own, loaded by the title alone.
TEST_P(WindowChanges, AltReturnOnTheTitleKeepsItsBanners) {
  TempFolder work;
  Xvfb display;
  ASSERT_TRUE(display.start(work.file("xvfb.log"), "1920x1080x24"));
  Child program;
  ASSERT_TRUE(start_program(program, GetParam(), work, display));
  XSide x;
  ASSERT_TRUE(x.open(display.name()));
  ASSERT_TRUE(x.find_window(10000));
  // The title's first frames fade in from black.
  const Rgb black{0, 0, 0};
  Capture c;
  for (int waited = 0; waited < 10000; waited += 20) {
    c = x.capture({0, 0, 640, 480});
    if (c.width == 640 && c.count({0, 0, 640, 480}, black) < 640 * 480 / 2) break;
    usleep(20000);
  }
  ASSERT_LT(c.count({0, 0, 640, 480}, black), 640 * 480 / 2) << "no title";
  alt_return(x);
  ASSERT_TRUE(x.find_window(10000));
  c = wait_for_picture(x, 1920, 1080, {240, 0, 1680, 1080}, 5000);
  ASSERT_EQ(c.width, 1920);
  // The banners slide away over the title's first 3.6 s.
  x.read_picture_at({240, 0, 1680, 1080});
  int shown = 0;
  Capture last;
  for (int k = 0; k < 8; ++k, usleep(150000)) {
    c = x.capture();
    if (c.empty()) continue;
    ++shown;
    EXPECT_LT(flat_grey_rows(c), 32) << "capture " << k << " after the switch";
    if (!last.empty()) {
      EXPECT_NE(c.rgb, last.rgb) << "the title did not go on";
    }
    last = c;
  }
  EXPECT_EQ(shown, 8);
  program.signal_and_reap(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WindowChanges, testing::Values("strumdeck-gl", "strumdeck-d3d"));

}  // namespace
