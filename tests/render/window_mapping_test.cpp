// The picture's rectangle and bars for windows and desktops of many sizes, and where the
// game's corners and the strike line land, in both directions.
#include "render/window_mapping.h"

#include <gtest/gtest.h>

namespace {

// The strike buttons' centre row on the 640 x 480 virtual screen (one player, 1x play frame).
constexpr double STRIKE_LINE_Y = 410;

struct MappingCase {
  int window_width, window_height;
  int game_width;  // 640, or 720 for the wide mode
  PixelRect picture;
};

// Hand-computed: the scale is min(window / game) per axis; sides round to the nearest pixel.
constexpr MappingCase CASES[] = {
    {640, 480, 640, {0, 0, 640, 480}},       {1280, 960, 640, {0, 0, 1280, 960}},
    {1920, 1080, 640, {240, 0, 1440, 1080}}, {2560, 1440, 640, {320, 0, 1920, 1440}},
    {3840, 2160, 640, {480, 0, 2880, 2160}}, {1366, 768, 640, {171, 0, 1024, 768}},
    {1280, 1024, 640, {0, 32, 1280, 960}},   {720, 480, 720, {0, 0, 720, 480}},
    {640, 480, 720, {0, 26, 640, 427}},      {1280, 960, 720, {0, 53, 1280, 853}},
    {1920, 1080, 720, {150, 0, 1620, 1080}}, {2560, 1440, 720, {200, 0, 2160, 1440}},
    {3840, 2160, 720, {300, 0, 3240, 2160}}, {1366, 768, 720, {107, 0, 1152, 768}},
    {1280, 1024, 720, {0, 85, 1280, 853}},
};

TEST(WindowMapping, PictureBarsCornersAndStrikeLine) {
  for (const MappingCase& c : CASES) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height << " game "
                                    << c.game_width);
    const WindowMapping m = map_window(c.window_width, c.window_height, c.game_width, 480);
    EXPECT_EQ(m.picture.x, c.picture.x);
    EXPECT_EQ(m.picture.y, c.picture.y);
    EXPECT_EQ(m.picture.width, c.picture.width);
    EXPECT_EQ(m.picture.height, c.picture.height);
    // The bars on either side differ by at most the odd spare pixel, and nothing is cut.
    const int right = c.window_width - m.picture.x - m.picture.width;
    const int bottom = c.window_height - m.picture.y - m.picture.height;
    EXPECT_GE(right - m.picture.x, 0);
    EXPECT_LE(right - m.picture.x, 1);
    EXPECT_GE(bottom - m.picture.y, 0);
    EXPECT_LE(bottom - m.picture.y, 1);
    EXPECT_TRUE(m.picture.x == 0 || m.picture.y == 0);  // as large as fits
    // Shape kept to within the rounding of one side.
    EXPECT_NEAR(static_cast<double>(m.picture.width) / m.picture.height,
                static_cast<double>(c.game_width) / 480, 1.0 / m.picture.height);

    // The game's corners land on the picture's, and the window's corners map back outside
    // the game's window by exactly the bars.
    const PointF top_left = game_to_window(m, {0, 0});
    const PointF bottom_right = game_to_window(m, {static_cast<double>(c.game_width), 480});
    EXPECT_DOUBLE_EQ(top_left.x, m.picture.x);
    EXPECT_DOUBLE_EQ(top_left.y, m.picture.y);
    EXPECT_DOUBLE_EQ(bottom_right.x, m.picture.x + m.picture.width);
    EXPECT_DOUBLE_EQ(bottom_right.y, m.picture.y + m.picture.height);
    const PointF window_origin = window_to_game(m, {0, 0});
    EXPECT_NEAR(window_origin.x, -m.picture.x * static_cast<double>(c.game_width) / m.picture.width, 1e-9);
    EXPECT_NEAR(window_origin.y, -m.picture.y * 480.0 / m.picture.height, 1e-9);
    const PointF window_end = window_to_game(m, {static_cast<double>(c.window_width), static_cast<double>(c.window_height)});
    EXPECT_GE(window_end.x, c.game_width - 1e-9);
    EXPECT_GE(window_end.y, 480 - 1e-9);

    // The strike line's middle (virtual x 320; the wide mode's play viewport starts at 40)
    // lands on the picture's centre column, at its share of the height, and maps back.
    const double offset = (c.game_width - 640) / 2.0;
    const PointF strike = game_to_window(m, {320 + offset, STRIKE_LINE_Y});
    EXPECT_NEAR(strike.x, m.picture.x + m.picture.width / 2.0, 1e-9);
    EXPECT_NEAR(strike.y, m.picture.y + STRIKE_LINE_Y / 480 * m.picture.height, 1e-9);
    const PointF back = window_to_game(m, strike);
    EXPECT_NEAR(back.x - offset, 320, 1e-9);
    EXPECT_NEAR(back.y, STRIKE_LINE_Y, 1e-9);
  }
}

TEST(WindowMapping, IdentityOnlyAtTheGamesOwnSize) {
  EXPECT_TRUE(mapping_is_identity(map_window(640, 480, 640, 480)));
  EXPECT_TRUE(mapping_is_identity(map_window(720, 480, 720, 480)));
  EXPECT_FALSE(mapping_is_identity(map_window(720, 480, 640, 480)));  // bars at the sides
  EXPECT_FALSE(mapping_is_identity(map_window(1280, 960, 640, 480)));
}

// Viewports: the play frame's (40, 0, 640, 480) and the menus' whole window, edges rounded so
// that neighbouring rectangles stay joined.
TEST(WindowMapping, ViewportsFollowThePicture) {
  const WindowMapping identity = map_window(720, 480, 720, 480);
  const PixelRect same = map_game_rect(identity, {40, 0, 640, 480});
  EXPECT_EQ(same.x, 40);
  EXPECT_EQ(same.width, 640);
  EXPECT_EQ(same.height, 480);

  const WindowMapping wide = map_window(1920, 1080, 720, 480);  // scale 2.25
  const PixelRect play = map_game_rect(wide, {40, 0, 640, 480});
  EXPECT_EQ(play.x, 150 + 90);
  EXPECT_EQ(play.y, 0);
  EXPECT_EQ(play.width, 1440);
  EXPECT_EQ(play.height, 1080);
  const PixelRect left = map_game_rect(wide, {0, 0, 33, 480});
  const PixelRect right = map_game_rect(wide, {33, 0, 687, 480});
  EXPECT_EQ(left.x + left.width, right.x);
  EXPECT_EQ(right.x + right.width, 150 + 1620);
}

TEST(WindowMapping, DegenerateSizesGiveAnEmptyPicture) {
  const WindowMapping m = map_window(0, 480, 640, 480);
  EXPECT_EQ(m.picture.width, 0);
  EXPECT_EQ(m.picture.height, 0);
}

}  // namespace
