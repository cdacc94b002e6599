// The fixed slot tables of the front-end and play texture sets and the counters behind them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "render/images.h"
#include "tests/render/draw/recording_renderer.h"

namespace {

// Builds the front-end and play texture sets against a recording renderer and compares the logged
// texture creations with fixed slot tables. Each build gets its own recording, read back as shapes
// in creation order and as bytes by slot. The builds work on globals that outlive a test: the play
// build moves its three counters on, and a custom picture, while its pointer is set, changes what
// is uploaded. The tests therefore set the counters they check beforehand and put the custom
// pointers back to null.
struct SlotShape {
  int slot, width, height, bits;
  bool operator==(const SlotShape&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SlotShape& s) {
  return os << "slot " << s.slot << " " << s.width << "x" << s.height << "/" << s.bits;
}

// Keeps creation order, so comparing the result with a table checks the order of the uploads as
// well as their sizes.
std::vector<SlotShape> created_shapes() {
  std::vector<SlotShape> shapes;
  for (const Call* c : calls_of(Op::CREATE_TEXTURE)) {
    shapes.push_back({c->slot, c->width, c->height, c->bits});
  }
  return shapes;
}

std::map<int, std::vector<uint8_t>> created_pixels() {
  std::map<int, std::vector<uint8_t>> pixels;
  for (const Call* c : calls_of(Op::CREATE_TEXTURE)) pixels[c->slot] = c->pixels;
  return pixels;
}

// A 16-bit pixel is stored low byte first, so its opacity bit 0x8000 is bit 0x80 of the second
// byte; a 32-bit pixel has its alpha in the fourth. Empty input yields false.
bool has_opaque_pixel(const std::vector<uint8_t>& pixels, int bits) {
  for (size_t i = 0; i < pixels.size(); i += bits / 8) {
    if (bits == 16 ? (pixels[i + 1] & 0x80) != 0 : pixels[i + 3] != 0) return true;
  }
  return false;
}

// Runs first, while the front-end set has never been built.
TEST(BuildFrontendTextures, SlotsOfEachBuild) {
  const std::vector<SlotShape> menus = {{0, 16, 16, 16},  {1, 128, 64, 32}, {2, 128, 128, 16},
                                        {3, 128, 64, 32}, {4, 128, 32, 32}};
  start_recording();
  build_frontend_textures(0);
  EXPECT_TRUE(calls_of(Op::RELEASE_ALL).empty()) << "nothing to release at the first build";
  EXPECT_EQ(created_shapes(), menus);
  const auto first = created_pixels();
  for (const auto& [slot, pixels] : first) {
    // With slot 0 left out, slot 2 is the only 16-bit texture in the table.
    if (slot != 0) {
      EXPECT_TRUE(has_opaque_pixel(pixels, slot == 2 ? 16 : 32)) << slot;
    }
  }

  start_recording();
  build_frontend_textures(1);
  ASSERT_FALSE(recording.calls.empty());
  EXPECT_EQ(recording.calls.front().op, Op::RELEASE_ALL);
  std::vector<SlotShape> with_results = menus;
  with_results.push_back({35, 128, 64, 32});
  EXPECT_EQ(created_shapes(), with_results);

  // A custom background replaces pack A's frame in slot 1.
  custom_background = static_cast<Pixel16*>(std::malloc(256 * 256 * sizeof(Pixel16)));
  // Opaque pixels whose low 15 bits count up, so a shifted copy fails the comparison: pixel 5 is
  // 0x8005, and pixel 32768 starts over at 0x8000.
  for (int i = 0; i < 256 * 256; ++i) custom_background[i] = static_cast<Pixel16>(0x8000 | i);
  start_recording();
  build_frontend_textures(0);
  const auto* slot1 = calls_of(Op::CREATE_TEXTURE)[1];
  EXPECT_EQ((SlotShape{slot1->slot, slot1->width, slot1->height, slot1->bits}),
            (SlotShape{1, 256, 256, 16}));
  EXPECT_EQ(std::memcmp(slot1->pixels.data(), custom_background, 256 * 256 * 2), 0);
  std::free(custom_background);
  custom_background = nullptr;
}

TEST(BuildPlayTextures, SlotTableAndCounters) {
  std::vector<SlotShape> play;
  for (int slot = 1; slot <= 12; ++slot) play.push_back({slot, 128, 128, 32});
  play.insert(play.end(), {{13, 64, 128, 32}, {14, 32, 32, 32}, {15, 128, 32, 32},
                           {16, 256, 128, 16}, {17, 256, 128, 16}, {18, 128, 128, 32},
                           {19, 128, 64, 32}, {20, 128, 64, 32}, {21, 128, 64, 32}});
  for (int slot = 22; slot <= 31; ++slot) play.push_back({slot, 16, 16, 32});
  for (int slot = 32; slot <= 34; ++slot) play.push_back({slot, 64, 256, 16});

  note_pack_toggle = 0;
  theme_index = 0;
  neck_style = 0;
  std::vector<std::map<int, std::vector<uint8_t>>> songs;
  // Values left after each build, counting from 0; eight songs take both counters through their
  // wrap twice.
  const int expected_theme[] = {1, 2, 0, 1, 2, 0, 1, 2};
  const int expected_neck_style[] = {1, 2, 3, 0, 1, 2, 3, 0};
  for (int song = 0; song < 8; ++song) {
    SCOPED_TRACE(song);
    start_recording();
    build_play_textures();
    EXPECT_TRUE(calls_of(Op::RELEASE_ALL).empty()) << "the caller releases";
    // A mismatch ends the test here, because looking up a missing slot in the map below would add
    // an empty entry.
    ASSERT_EQ(created_shapes(), play);
    EXPECT_EQ(note_pack_toggle, (song + 1) % 2);
    EXPECT_EQ(theme_index, expected_theme[song]);
    EXPECT_EQ(neck_style, expected_neck_style[song]);
    songs.push_back(created_pixels());
    for (const SlotShape& s : play) {
      EXPECT_TRUE(has_opaque_pixel(songs.back()[s.slot], s.bits)) << s << " decoded to nothing";
    }
  }
  // Note packs alternate, decoration packs rotate over three songs, neck sets over four.
  for (int song = 0; song < 8; ++song) {
    SCOPED_TRACE(song);
    for (int other = 0; other < 8; ++other) {
      // Each line checks both equality and difference: songs 0 and 6 share slots 1 and 15, but not
      // slot 32, as 6 % 4 is 2.
      EXPECT_EQ(songs[song][1] == songs[other][1], song % 2 == other % 2);
      EXPECT_EQ(songs[song][15] == songs[other][15], song % 3 == other % 3);
      EXPECT_EQ(songs[song][32] == songs[other][32], song % 4 == other % 4);
    }
  }
  // Neck set 2 repeats its second image, set 3 shows one image three times.
  EXPECT_NE(songs[2][32], songs[2][33]);
  EXPECT_EQ(songs[2][33], songs[2][34]);
  EXPECT_EQ(songs[3][32], songs[3][33]);
  EXPECT_EQ(songs[3][33], songs[3][34]);
}

TEST(BuildPlayTextures, CustomNeckInAllThreeSlotsWithDarkEdges) {
  custom_neck = static_cast<Pixel16*>(std::malloc(NECK_WIDTH * NECK_HEIGHT * sizeof(Pixel16)));
  for (int i = 0; i < NECK_WIDTH * NECK_HEIGHT; ++i) custom_neck[i] = 0xFFFF;  // opaque white
  neck_style = 1;
  start_recording();
  build_play_textures();
  // The rotation without a custom neck gives only 0 to 3, so 4 shows that the custom one was
  // chosen.
  EXPECT_EQ(neck_style, 4);
  auto pixels = created_pixels();
  for (int slot = 32; slot <= 34; ++slot) {
    SCOPED_TRACE(slot);
    const std::vector<uint8_t>& p = pixels[slot];
    ASSERT_EQ(p.size(), static_cast<size_t>(NECK_WIDTH * NECK_HEIGHT * 2));
    for (int y = 0; y < NECK_HEIGHT; ++y) {
      for (int x = 0; x < NECK_WIDTH; ++x) {
        // Low byte first: the bytes EF BD make 0xBDEF, the opacity bit kept and all three channels
        // at 15.
        const Pixel16 v = static_cast<Pixel16>(p[2 * (y * NECK_WIDTH + x)] |
                                               (p[2 * (y * NECK_WIDTH + x) + 1] << 8));
        // Each five-bit channel halved: 31 becomes 15.
        const Pixel16 expected = (x == 0 || x == NECK_WIDTH - 1) ? 0xBDEF : 0xFFFF;
        ASSERT_EQ(v, expected) << x << "," << y;
      }
    }
  }
  std::free(custom_neck);
  custom_neck = nullptr;
}

}  // namespace
