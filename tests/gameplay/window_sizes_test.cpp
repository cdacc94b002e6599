// Both programs at 1x, 2x and on a 1920 x 1080 desktop: the main menu and a play frame as the
// X server shows them, scaled back to 640 x 480 and set against the 1x frame; black bars; the
// Direct3D program's whole-multiple scale repeating pixels and the OpenGL program drawing
// its edges at the window's resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/backends/frame_image.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

constexpr int DESKTOP_WIDTH = 1920;
constexpr int DESKTOP_HEIGHT = 1080;
// The 640 x 480 picture on that desktop: 1440 x 1080 at x 240 (scale 2.25).
constexpr int DESKTOP_PICTURE_X = 240;
constexpr int DESKTOP_PICTURE_WIDTH = 1440;

struct Frames {
  FrameImage menu, play;
  // play_frames' line naming the row, fraction, score and hits the play frame shows: runs that
  // held a sustain for a different number of frames show another score and crowd.
  std::string moment;
};

// One run of play_frames_<build> at a window size on a desktop of its own; "" when it gave
// both frames, else what went wrong with the run's output.
std::string run_at_size(const std::string& build, const std::string& size, const TempFolder& work, Frames* out) {
  const std::string stem = work.file((build + "_" + size).c_str());
  Xvfb display;
  if (!display.start(stem + ".xvfb.log", "1920x1080x24")) return "Xvfb did not start";
  Child program;
  const std::string path = std::string(STRUMDECK_BINARY_DIR) + "/tests/gameplay/play_frames_" + build;
  // Under the sanitizers X11 and Mesa leak at exit, which is not the program's to mend.
  const std::vector<std::string> env = {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11",
                                        "PATH=/usr/bin:/bin", "TMPDIR=" + work.path.string(),
                                        "ASAN_OPTIONS=detect_leaks=0"};
  if (!program.start(path, {stem + "_play.ppm", "--size", size, "--menu", stem + "_menu.ppm"}, env,
                     work.path.string(), stem + ".log")) {
    return "play_frames did not start";
  }
  const bool done = program.wait_exit(120000) == 0 && read_ppm((stem + "_menu.ppm").c_str(), out->menu) == 0 &&
                    read_ppm((stem + "_play.ppm").c_str(), out->play) == 0;
  const std::vector<uint8_t> bytes = read_bytes(stem + ".log");
  const std::string log(bytes.begin(), bytes.end());
  if (!done) return "play_frames failed:\n" + log;
  const size_t at = log.find("play_frames: row ");
  out->moment = at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
  return "";
}

// The run at a size again while its frame shows another moment of the song than the 1x run's
// (a slowed host scores a sustain over fewer frames, and the crowd and score differ).
std::string run_at_moment(const std::string& build, const std::string& size, const TempFolder& work,
                          const std::string& moment, Frames* out) {
  std::string failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    failure = run_at_size(build, size, work, out);
    if (!failure.empty() || out->moment == moment) return failure;
  }
  return failure;
}

int channel(Colour32 c, int k) { return static_cast<int>((c >> (8 * k)) & 255); }

// The window's picture back at 640 x 480: each pixel the mean of the window pixels whose
// centres lie in its share of the picture.
FrameImage scaled_back(const FrameImage& window, int picture_x, int picture_width) {
  FrameImage small;
  small.width = 640;
  small.height = 480;
  small.pixels.resize(640 * 480);
  const double scale = picture_width / 640.0;
  for (int y = 0; y < 480; ++y) {
    const int y0 = static_cast<int>(y * scale + 0.5), y1 = static_cast<int>((y + 1) * scale + 0.5);
    for (int x = 0; x < 640; ++x) {
      const int x0 = picture_x + static_cast<int>(x * scale + 0.5);
      const int x1 = picture_x + static_cast<int>((x + 1) * scale + 0.5);
      int sum[3] = {0, 0, 0};
      for (int wy = y0; wy < y1; ++wy) {
        for (int wx = x0; wx < x1; ++wx) {
          for (int k = 0; k < 3; ++k) sum[k] += channel(window.pixels[static_cast<size_t>(wy) * window.width + wx], k);
        }
      }
      const int n = (y1 - y0) * (x1 - x0);
      small.pixels[static_cast<size_t>(y) * 640 + x] =
          0xFF000000u | static_cast<uint32_t>(sum[0] / n) | static_cast<uint32_t>(sum[1] / n) << 8 |
          static_cast<uint32_t>(sum[2] / n) << 16;
    }
  }
  return small;
}

struct Difference {
  double mean;          // per channel, in levels
  double far_fraction;  // pixels with a channel off by more than 64 levels
};

Difference difference(const FrameImage& a, const FrameImage& b) {
  double total = 0;
  int far = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    int largest = 0;
    for (int k = 0; k < 3; ++k) {
      const int d = std::abs(channel(a.pixels[i], k) - channel(b.pixels[i], k));
      total += d;
      largest = std::max(largest, d);
    }
    if (largest > 64) ++far;
  }
  return {total / (3.0 * a.pixels.size()), static_cast<double>(far) / a.pixels.size()};
}

// Close: the same picture, apart from the filtering of edges and the few pixels the two runs'
// timing moves (a flame's frame). Play frames of runs that reached the capture at another
// moment (a host too slow for Mesa at 1920 x 1080 scores the sustain over fewer frames, and the
// crowd and the score differ) are held to a looser bound.
void expect_close(const FrameImage& frame, const FrameImage& one_x, const char* what, bool same_moment = true) {
  const Difference d = difference(frame, one_x);
  EXPECT_LT(d.mean, same_moment ? 4.0 : 10.0) << what;
  EXPECT_LT(d.far_fraction, same_moment ? 0.02 : 0.06) << what;
  std::printf("%s: mean difference %.2f levels, %.3f %% of pixels far off\n", what, d.mean, 100 * d.far_fraction);
}

bool all_black(const FrameImage& f, int x0, int x1) {
  for (int y = 0; y < f.height; ++y) {
    for (int x = x0; x < x1; ++x) {
      if ((f.pixels[static_cast<size_t>(y) * f.width + x] & 0xFFFFFF) != 0) return false;
    }
  }
  return true;
}

// Distinct colours in a rectangle given in 1x pixels, read from a frame at scale.
size_t distinct_colours(const FrameImage& f, int scale, int x0, int y0, int x1, int y1) {
  std::set<Colour32> colours;
  for (int y = y0 * scale; y < y1 * scale; ++y) {
    for (int x = x0 * scale; x < x1 * scale; ++x) colours.insert(f.pixels[static_cast<size_t>(y) * f.width + x]);
  }
  return colours.size();
}

// Every 2 x 2 block of one colour: a nearest-neighbour doubling.
bool doubled_pixel_for_pixel(const FrameImage& f) {
  for (int y = 0; y < f.height; y += 2) {
    for (int x = 0; x < f.width; x += 2) {
      const Colour32 c = f.pixels[static_cast<size_t>(y) * f.width + x];
      if (f.pixels[static_cast<size_t>(y) * f.width + x + 1] != c ||
          f.pixels[static_cast<size_t>(y + 1) * f.width + x] != c ||
          f.pixels[static_cast<size_t>(y + 1) * f.width + x + 1] != c) {
        return false;
      }
    }
  }
  return true;
}

class WindowSizes : public testing::TestWithParam<const char*> {};

TEST_P(WindowSizes, FramesAtEverySizeMatchTheOneTimesFrame) {
  const std::string build = GetParam();
  TempFolder work;
  const char* sizes[] = {"1", "2", "desktop"};
  Frames frames[3];
  std::string failures[3];
  std::vector<std::thread> runs;
  for (int i = 0; i < 3; ++i) runs.emplace_back([&, i] { failures[i] = run_at_size(build, sizes[i], work, &frames[i]); });
  for (std::thread& t : runs) t.join();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(failures[i], "") << sizes[i];
  ASSERT_NE(frames[0].moment, "");
  for (int i = 1; i < 3; ++i) {
    if (frames[i].moment != frames[0].moment) failures[i] = run_at_moment(build, sizes[i], work, frames[0].moment, &frames[i]);
    ASSERT_EQ(failures[i], "") << sizes[i];
    if (frames[i].moment != frames[0].moment)
      std::printf("%s at %s: %s, at 1x: %s\n", build.c_str(), sizes[i], frames[i].moment.c_str(), frames[0].moment.c_str());
  }
  const bool two_same = frames[1].moment == frames[0].moment;
  const bool desktop_same = frames[2].moment == frames[0].moment;
  const Frames& one = frames[0];
  const Frames& two = frames[1];
  const Frames& desktop = frames[2];
  for (const FrameImage* f : {&one.menu, &one.play}) {
    EXPECT_EQ(f->width, 640);
    EXPECT_EQ(f->height, 480);
  }
  for (const FrameImage* f : {&two.menu, &two.play}) {
    ASSERT_EQ(f->width, 1280);
    ASSERT_EQ(f->height, 960);
  }
  for (const FrameImage* f : {&desktop.menu, &desktop.play}) {
    ASSERT_EQ(f->width, DESKTOP_WIDTH);
    ASSERT_EQ(f->height, DESKTOP_HEIGHT);
    EXPECT_TRUE(all_black(*f, 0, DESKTOP_PICTURE_X));
    EXPECT_TRUE(all_black(*f, DESKTOP_PICTURE_X + DESKTOP_PICTURE_WIDTH, DESKTOP_WIDTH));
  }

  expect_close(scaled_back(two.menu, 0, 1280), one.menu, "2x menu");
  expect_close(scaled_back(two.play, 0, 1280), one.play, "2x play", two_same);
  expect_close(scaled_back(desktop.menu, DESKTOP_PICTURE_X, DESKTOP_PICTURE_WIDTH), one.menu, "desktop menu");
  expect_close(scaled_back(desktop.play, DESKTOP_PICTURE_X, DESKTOP_PICTURE_WIDTH), one.play, "desktop play",
               desktop_same);

  // The strike buttons' row: gems' edges against the neck.
  const size_t at_one = distinct_colours(one.play, 1, 160, 385, 480, 425);
  const size_t at_two = distinct_colours(two.play, 2, 160, 385, 480, 425);
  std::printf("%s: %zu colours along the strike buttons at 1x, %zu at 2x\n", build.c_str(), at_one, at_two);
  if (build == "d3d9") {
    // The back buffer is the 1x frame; the present only doubles it.
    EXPECT_TRUE(doubled_pixel_for_pixel(two.menu));
    EXPECT_TRUE(doubled_pixel_for_pixel(two.play));
  } else {
    // Drawn at 1280 x 960: edges have their own in-between colours, which a doubling of the
    // 1x frame (as many colours as the 1x frame) cannot have.
    EXPECT_FALSE(doubled_pixel_for_pixel(two.play));
    EXPECT_GT(at_two, at_one + at_one / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WindowSizes, testing::Values("gl", "d3d9"));

}  // namespace
