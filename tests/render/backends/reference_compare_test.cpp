// The reference scene from both programs: the same picture wherever the builds are meant to
// match, and the known differences of the builds where they are not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/render/backends/frame_image.h"
#include "tests/render/backends/reference_scene.h"

namespace {

int channel(Colour32 p, int c) { return static_cast<int>((p >> (8 * c)) & 255); }

bool inside(const SceneRect& r, int x, int y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

Colour32 pixel(const FrameImage& image, int x, int y) { return image.pixels[y * image.width + x]; }

// White at alpha 128 over the scene background, each channel.
int half_white_over_background(int c, double white) {
  double alpha = 128.0 / 255.0;
  return static_cast<int>(white * alpha + channel(SCENE_BACKGROUND, c) * (1 - alpha) + 0.5);
}

class ReferenceScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (auto [program, path, image] : {std::tuple{REFERENCE_SCREEN_GL, "reference_gl.ppm", &gl},
                                        std::tuple{REFERENCE_SCREEN_D3D9, "reference_d3d9.ppm", &d3d}}) {
      std::string command = std::string(program) + " " + path;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      ASSERT_EQ(read_ppm(path, *image), 0) << path;
      ASSERT_EQ(image->width, SCENE_WINDOW_WIDTH);
      ASSERT_EQ(image->height, SCENE_WINDOW_HEIGHT);
    }
  }
  static FrameImage gl, d3d;
};

FrameImage ReferenceScene::gl, ReferenceScene::d3d;

TEST_F(ReferenceScene, BuildsAgreeOutsideTheirKnownDifferences) {
  int mismatches = 0;
  for (int y = 0; y < SCENE_WINDOW_HEIGHT; ++y) {
    for (int x = 0; x < SCENE_WINDOW_WIDTH; ++x) {
      if (inside(SCENE_STRETCH_BAND, x, y)) continue;
      if (!frame_pixel_matches(gl, d3d, x, y) || !frame_pixel_matches(d3d, gl, x, y)) {
        if (++mismatches <= 10) {
          ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": gl " << pixel(gl, x, y)
                        << " d3d " << pixel(d3d, x, y);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(ReferenceScene, FrontEndViewportStretchesInOpenGlAndCentresInDirect3D) {
  // OpenGL spreads the band over all 720 pixels; Direct3D leaves 40-pixel side bands.
  for (int x : {5, 35, 685, 715}) {
    EXPECT_EQ(pixel(d3d, x, 20) & 0xFFFFFF, SCENE_BACKGROUND & 0xFFFFFF) << x;
    EXPECT_NE(pixel(gl, x, 20) & 0xFFFFFF, SCENE_BACKGROUND & 0xFFFFFF) << x;
  }
  // The band's left end is pure red at window x 0 in OpenGL and at x 40 in Direct3D.
  EXPECT_GT(channel(pixel(gl, 0, 20), 0), 240);
  EXPECT_GT(channel(pixel(d3d, 40, 20), 0), 240);
  EXPECT_LT(channel(pixel(gl, 40, 20), 0), channel(pixel(d3d, 40, 20), 0) - 3);
}

TEST_F(ReferenceScene, BlendingStartsOnInBothBuilds) {
  const SceneRect& r = SCENE_BLEND_AT_START;
  Colour32 centre_d3d = pixel(d3d, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  Colour32 centre_gl = pixel(gl, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(channel(centre_gl, c), half_white_over_background(c, 255 * 0.9945), 3) << c;
    EXPECT_NEAR(channel(centre_d3d, c), half_white_over_background(c, 255), 3) << c;
  }
}

// Blending off, then the alpha test on: the alpha test switches no blending in either build.
TEST_F(ReferenceScene, AlphaTestLeavesBlendingOffInBothBuilds) {
  const SceneRect& r = SCENE_ALPHA_TEST_BLEND;
  Colour32 centre_d3d = pixel(d3d, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  Colour32 centre_gl = pixel(gl, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(channel(centre_gl, c), 252) << c;
    EXPECT_GE(channel(centre_d3d, c), 252) << c;
  }
}

}  // namespace

// The loading screen and a line in each text size: no documented difference, so the two
// builds agree, and the text is really there. Glyph runs taper to slivers under a pixel wide;
// with pixel centres half a pixel apart a sliver may light a lone pixel in one build only, so a
// few such pixels (under 0.5 % of the lit ones) are allowed.
TEST(TextScreen, BothBuildsDrawTheSameText) {
  FrameImage images[2];
  const char* programs[2] = {REFERENCE_SCREEN_GL, REFERENCE_SCREEN_D3D9};
  const char* paths[2] = {"text_gl.ppm", "text_d3d9.ppm"};
  for (int i = 0; i < 2; ++i) {
    std::string command = std::string(programs[i]) + " " + paths[i] + " text";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(read_ppm(paths[i], images[i]), 0) << paths[i];
    ASSERT_EQ(images[i].width, VIRTUAL_WIDTH);
  }
  const FrameImage& gl = images[0];
  const FrameImage& d3d = images[1];
  int mismatches = 0, lit_loading = 0, lit = 0;
  for (int y = 0; y < gl.height; ++y) {
    for (int x = 0; x < gl.width; ++x) {
      bool on = (pixel(gl, x, y) & 0xFFFFFF) != 0;
      lit += on;
      if (on && y >= 224 && y < 256 && x >= 160 && x < 480) ++lit_loading;
      if (!frame_pixel_matches(gl, d3d, x, y) || !frame_pixel_matches(d3d, gl, x, y)) {
        ++mismatches;
      }
    }
  }
  EXPECT_LT(mismatches, lit / 200);
  EXPECT_GT(lit_loading, 1000) << "\"Loading...\" is not drawn";
  EXPECT_GT(lit, 15000);
}
