// The play screen drawn by both programs: notes on the strike line, the left-handed mirror,
// chord bars, the danger flash, the count-in, the score field and the unjudged first frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "render/projection.h"
#include "tests/gameplay/play_screen_scenes.h"
#include "tests/render/backends/frame_image.h"
#include "tests/render/draw/recording_renderer.h"

namespace {

struct Rgb {
  int r, g, b;
};

struct Drawn {
  FrameImage image;
  std::map<std::string, int> state;
};

struct Build {
  const char* name;
  const char* program;
};
constexpr Build BUILDS[] = {{"gl", PLAY_SCREEN_SCENES_GL}, {"d3d9", PLAY_SCREEN_SCENES_D3D9}};
void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

const char* const SCENES[] = {"plain",  "strike", "lefty",  "chord",  "danger",      "danger_off",
                              "count5", "count1", "score7", "score6", "score0", "two_players",
                              "tempo",  "first_frame", "plain_again", "chord_again", "danger_again"};

std::map<std::string, Drawn> drawn;  // by "<build>/<scene>"

void draw_all_scenes() {
  for (const Build& build : BUILDS) {
    for (const char* scene : SCENES) {
      std::string path = std::string("play_") + build.name + "_" + scene + ".ppm";
      std::string command = std::string(build.program) + " " + scene + " " + path;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      Drawn& d = drawn[std::string(build.name) + "/" + scene];
      ASSERT_EQ(read_ppm(path.c_str(), d.image), 0) << path;
      ASSERT_EQ(d.image.width, VIRTUAL_WIDTH);
      std::ifstream state(path + ".txt");
      std::string key;
      int value;
      while (state >> key >> value) d.state[key] = value;
    }
  }
}

class PlayScreen : public ::testing::TestWithParam<Build> {
 protected:
  static void SetUpTestSuite() { draw_all_scenes(); }
  const Drawn& scene(const char* name) const { return drawn.at(std::string(GetParam().name) + "/" + name); }
};

Rgb pixel(const Drawn& d, int x, int y) {
  Colour32 p = d.image.pixels[y * d.image.width + x];
  return {static_cast<int>(p & 255), static_cast<int>((p >> 8) & 255), static_cast<int>((p >> 16) & 255)};
}

struct ScreenPoint {
  int x, y;
};

// Where the fixed camera puts a world point on the one-player screen: one small triangle
// through the same projection, read back from the recording renderer.
ScreenPoint screen_point(float x, float y, float z) {
  for (int i = 0; i < 3; ++i) {
    vertex_batch[i] = {x + i * 0.01f, y, z, 0, 0xFFFFFFFF, i == 2 ? VERTEX_LAST : 0u, 0, 0};
  }
  batch_count = 3;
  start_recording();
  flush_3d_batch(0);
  std::vector<const Call*> strips = calls_of(Op::STRIP);
  EXPECT_EQ(strips.size(), 1u);
  if (strips.empty()) return {0, 0};
  return {strips[0]->vertices[0].x, strips[0]->vertices[0].y};
}

float lane(int fret) { return 4.0f * (fret - 1) - 8.0f; }
float note_depth(int32_t view_row) { return (16.0f * (16 - view_row)) * 0.25f + 19.0f; }
int32_t view_row_of(int32_t chart_row) { return SCENE_ROW + 10 - chart_row; }

bool white(Rgb c) { return c.r >= 240 && c.g >= 240 && c.b >= 240; }

int count_pixels(const Drawn& d, int x0, int y0, int x1, int y1, bool (*test)(Rgb)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += test(pixel(d, x, y));
  return n;
}

TEST_P(PlayScreen, HeadOnTheStrikeRowSitsOnItsStrikeButton) {
  // Row K-2 at fraction 0 is at z = 35, where the strike buttons are; the gem's top is white.
  ScreenPoint gem = screen_point(lane(1), 1.0f, note_depth(view_row_of(SCENE_STRIKE_ROW)));
  EXPECT_FLOAT_EQ(note_depth(view_row_of(SCENE_STRIKE_ROW)), 35.0f);
  EXPECT_TRUE(white(pixel(scene("strike"), gem.x, gem.y)));
  EXPECT_FALSE(white(pixel(scene("plain"), gem.x, gem.y)));
}

TEST_P(PlayScreen, LeftHandedPlayerSeesFretOneOnTheRight) {
  ScreenPoint left = screen_point(-8.0f, 1.0f, 35.0f);
  ScreenPoint right = screen_point(8.0f, 1.0f, 35.0f);
  EXPECT_TRUE(white(pixel(scene("lefty"), right.x, right.y)));
  EXPECT_FALSE(white(pixel(scene("lefty"), left.x, left.y)));
  EXPECT_FALSE(white(pixel(scene("strike"), right.x, right.y)));
}

TEST_P(PlayScreen, ChordShowsOnePurpleBarFromItsLowestToItsHighestHead) {
  const Rgb purple = {0x80, 0x00, 0x80};  // 0x40800080: a quarter over what lies below
  float z = note_depth(view_row_of(SCENE_CHORD_ROW));
  for (float x : {-1.5f, 1.5f}) {
    ScreenPoint p = screen_point(x, -0.5f, z);
    Rgb under = pixel(scene("plain"), p.x, p.y);
    Rgb seen = pixel(scene("chord"), p.x, p.y);
    EXPECT_NEAR(seen.r, (3 * under.r + purple.r) / 4, 6) << x;
    EXPECT_NEAR(seen.g, (3 * under.g + purple.g) / 4, 6) << x;
    EXPECT_NEAR(seen.b, (3 * under.b + purple.b) / 4, 6) << x;
  }
  for (float x : {lane(1) + 1.0f, lane(5) - 1.0f}) {  // beyond the chord's end frets
    ScreenPoint p = screen_point(x, -0.5f, z);
    Rgb under = pixel(scene("plain"), p.x, p.y);
    Rgb seen = pixel(scene("chord"), p.x, p.y);
    EXPECT_NEAR(seen.r, under.r, 3) << x;
    EXPECT_NEAR(seen.g, under.g, 3) << x;
    EXPECT_NEAR(seen.b, under.b, 3) << x;
  }
}

TEST_P(PlayScreen, NeckFlashesDarkRedBelowMeterSixteenOnTheFlashTicks) {
  for (auto [x, z] : {std::pair{-6.0f, 60.0f}, std::pair{6.0f, 75.0f}, std::pair{-2.0f, 50.0f}}) {
    ScreenPoint p = screen_point(x, -1.1f, z);
    Rgb flash = pixel(scene("danger"), p.x, p.y);
    Rgb calm = pixel(scene("danger_off"), p.x, p.y);
    Rgb plain = pixel(scene("plain"), p.x, p.y);
    EXPECT_GT(flash.r, 2 * flash.g + 4) << x << "," << z;
    EXPECT_GT(flash.r, 2 * flash.b + 4) << x << "," << z;
    EXPECT_LE(calm.r, 2 * calm.g) << x << "," << z;
    EXPECT_NEAR(calm.r, plain.r, 3) << x << "," << z;
    EXPECT_NEAR(calm.g, plain.g, 3) << x << "," << z;
  }
}

TEST_P(PlayScreen, CountInShowsAWhiteFiveThenARedOne) {
  // The digit's cell: size 7 (128 x 192) at (256, 144).
  auto red = [](Rgb c) { return c.r >= 240 && c.g <= 15 && c.b <= 15; };
  const Drawn& five = scene("count5");
  const Drawn& one = scene("count1");
  EXPECT_GT(count_pixels(five, 256, 144, 384, 336, white), 1500);
  EXPECT_LT(count_pixels(five, 256, 144, 384, 336, red), 50);
  EXPECT_GT(count_pixels(one, 256, 144, 384, 336, red), 1000);
  EXPECT_LT(count_pixels(one, 256, 144, 384, 336, white), 50);
  EXPECT_LT(count_pixels(scene("plain"), 256, 144, 384, 336, white), 50);

  EXPECT_EQ(five.state.at("countdown_shown"), 0);
  EXPECT_EQ(five.state.at("sfx_requests") & 0x04, 0x04);  // the count-in sound
  EXPECT_EQ(five.state.at("crowd_excite_ms"), 0);
  EXPECT_EQ(one.state.at("countdown_shown"), 4);
  EXPECT_EQ(one.state.at("crowd_excite_ms"), 10000000);  // the excited crowd is requested
}

// The digit a cell shows: the nearest of the scenes' solid digit colours (as the texture
// modulation by 0xFF808080 leaves them), or -1 when none is near.
int digit_at(const Drawn& d, int x, int y) {
  Rgb c = pixel(d, x, y);
  int best = -1, best_distance = 24;
  for (int digit = 0; digit < 10; ++digit) {
    Pixel16 t = scene_digit_texel(digit);
    auto level = [](int five_bits) { return ((five_bits << 3) | (five_bits >> 2)) * 128 / 255; };
    Rgb expected = {level(t & 31), level((t >> 5) & 31), level((t >> 10) & 31)};
    int distance = std::abs(c.r - expected.r) + std::abs(c.g - expected.g) + std::abs(c.b - expected.b);
    if (distance < best_distance) {
      best = digit;
      best_distance = distance;
    }
  }
  return best;
}

TEST_P(PlayScreen, ScoreFieldGrowsToSevenCellsEightPixelsFurtherLeft) {
  // One player: the field starts at x 20 (12 with seven cells), y 360; cells 16 x 32.
  struct Case {
    const char* scene;
    int first_x;
    std::vector<int> digits;  // -1: a leading zero, not drawn
  };
  const Case cases[] = {
      {"score7", 12, {1, 2, 3, 4, 5, 6, 7}},
      {"score6", 20, {2, 3, 4, 5, 6, 7}},
      {"score0", 20, {-1, -1, -1, -1, -1, 0}},
  };
  for (const Case& c : cases) {
    const Drawn& d = scene(c.scene);
    for (size_t i = 0; i < c.digits.size(); ++i) {
      int x = c.first_x + 16 * static_cast<int>(i);
      EXPECT_EQ(digit_at(d, x + 3, 376), c.digits[i]) << c.scene << " cell " << i;
      EXPECT_EQ(digit_at(d, x + 12, 376), c.digits[i]) << c.scene << " cell " << i;
    }
    int after = c.first_x + 16 * static_cast<int>(c.digits.size());
    EXPECT_EQ(digit_at(d, after + 4, 376), -1) << c.scene << " past the field";
    EXPECT_EQ(digit_at(d, c.first_x - 4, 376), -1) << c.scene << " before the field";
  }
}

TEST_P(PlayScreen, TwoPlayersHaveTheirPanelsInTheTopCorners) {
  const Drawn& two = scene("two_players");
  // The fields are at y 12, from x 20 and x 532. Player 1's bonus counted 25 half-points into
  // his score before it was shown: "12"; player 2 shows "0".
  EXPECT_EQ(digit_at(two, 20 + 4 * 16 + 8, 28), 1);
  EXPECT_EQ(digit_at(two, 20 + 5 * 16 + 8, 28), 2);
  EXPECT_EQ(digit_at(two, 532 + 5 * 16 + 8, 28), 0);
  // Player 1's bonus: the yellow star at (16, 216), not at the one-player (528, 316).
  auto yellow = [](Rgb c) { return c.r >= 240 && c.g >= 240 && c.b <= 15; };
  EXPECT_TRUE(yellow(pixel(two, 16 + 7, 216 + 12)));
  EXPECT_FALSE(yellow(pixel(two, 528 + 7, 316 + 12)));
}

TEST_P(PlayScreen, TempoToggleFlipsOnceAsANewSectionReachesTheTopRow) {
  const Drawn& tempo = scene("tempo");
  EXPECT_EQ(tempo.state.at("tempo_mark_index"), 1);
  EXPECT_EQ(tempo.state.at("tempo_toggle"), 0x81);  // flipped, and marked as done
  EXPECT_EQ(tempo.state.at("second_tempo_mark_index"), 1);
  EXPECT_EQ(tempo.state.at("second_tempo_toggle"), 0x81);
  EXPECT_EQ(scene("plain").state.at("tempo_toggle"), 0);  // no sections: bit 7 of row 70
}

TEST_P(PlayScreen, FirstFrameAfterTheResetDrawsButDoesNotJudge) {
  const Drawn& first = scene("first_frame");
  EXPECT_EQ(first.state.at("playing"), 1);
  EXPECT_EQ(first.state.at("guitar_muted"), 0);
  EXPECT_EQ(first.state.at("sfx_requests") & 0x01, 0);
  // The next frame judges: the head in row K-4 has passed unhit.
  EXPECT_EQ(first.state.at("second_guitar_muted"), 1);
  EXPECT_EQ(first.state.at("second_sfx_requests") & 0x01, 0x01);
  // And the first frame is the whole play screen: the neck is where the plain scene has it.
  ScreenPoint neck = screen_point(-6.0f, -1.1f, 70.0f);
  Rgb a = pixel(first, neck.x, neck.y);
  Rgb b = pixel(scene("plain"), neck.x, neck.y);
  EXPECT_EQ(a.r + a.g + a.b > 60, true);
  EXPECT_NEAR(a.r, b.r, 3);
  EXPECT_NEAR(a.g, b.g, 3);
  EXPECT_NEAR(a.b, b.b, 3);
}

// A later frame repeats an earlier one's stage (the OpenGL build draws it from the image it
// kept) and is drawn to the same pixels.
TEST_P(PlayScreen, ALaterFrameOfASceneIsTheFirstOnesPixels) {
  for (const char* name : {"plain", "chord", "danger"}) {
    const Drawn& first = scene(name);
    const Drawn& second = scene((std::string(name) + "_again").c_str());
    size_t differing = 0;
    for (size_t i = 0; i < first.image.pixels.size(); ++i)
      differing += first.image.pixels[i] != second.image.pixels[i];
    EXPECT_EQ(differing, 0u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, PlayScreen, ::testing::ValuesIn(BUILDS),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
