// BMP decoding, resampling, SPF1 frames and the bitmaps folder loaders.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "render/images.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/odd_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes little-endian, lowest byte first, over bytes that must already exist: nothing here grows
// the vector, so callers size it to at least at + 4 first.
void put_u32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_u16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A bitmap file: palette entries as 0xRRGGBB, stored rows bottom row first (each padded here
// to 4 bytes). colours_field is what the header says; the palette vector is what is written.
Bytes make_bmp(int width, int height, int bits, uint32_t colours_field,
               const std::vector<uint32_t>& palette, const std::vector<Bytes>& stored_rows) {
  // 14 bytes of file header and 40 of information header, zeroed. Fields not set below stay 0,
  // among them compression (offset 30) and the pixel-data offset (offset 10), so the decoding
  // cases pass only if pixels are looked for right behind the palette.
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put_u32(b, 14, 40);
  put_u32(b, 18, static_cast<uint32_t>(width));
  put_u32(b, 22, static_cast<uint32_t>(height));
  put_u16(b, 26, 1);
  put_u16(b, 28, static_cast<uint16_t>(bits));
  put_u32(b, 46, colours_field);
  // Entries are stored blue, green, red, reserved: 0xFF0000 becomes 00 00 FF 00.
  for (uint32_t rgb : palette) {
    b.push_back(static_cast<uint8_t>(rgb));
    b.push_back(static_cast<uint8_t>(rgb >> 8));
    b.push_back(static_cast<uint8_t>(rgb >> 16));
    b.push_back(0);
  }
  // Each row is taken by value, so the padding never reaches the caller's rows.
  for (Bytes row : stored_rows) {
    while (row.size() % 4) row.push_back(0);
    b.insert(b.end(), row.begin(), row.end());
  }
  // The size field can only be filled in once palette and rows are appended.
  put_u32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// Entry 0 and those from 4 up stay black, so indices 1 to 3 are the ones that can be told apart by
// colour.
std::vector<uint32_t> ramp_palette(int n) {
  std::vector<uint32_t> p(n, 0);
  if (n > 1) p[1] = 0xFF0000;  // red
  if (n > 2) p[2] = 0x00FF00;  // green
  if (n > 3) p[3] = 0x0000FF;  // blue
  return p;
}

// Five bits per channel with red lowest; bit 15 marks an opaque pixel. Opaque black is therefore
// 0x8000 and a clear pixel is 0, which is how the cases tell them apart.
constexpr Pixel16 RED = 0x001F, GREEN = 0x03E0, BLUE = 0x7C00, OPAQUE = 0x8000;
// What a set bit of a 1-bit picture decodes to: opaque, with 15 of 31 in each channel. The 1-bit
// case has an all-black palette and still expects this value.
constexpr Pixel16 INK = 0xBDEF;
// Guard value for output buffers. It is neither 0 nor has bit 15 set, so no expected decoded pixel
// can be mistaken for it.
constexpr Pixel16 UNTOUCHED = 0x1234;

struct BmpCase {
  const char* name;
  Bytes file;
  int index0_transparent;
  int width, height;
  std::vector<Pixel16> expected;  // top row first
};

TEST(DecodeBmp, DecodesEachDepthAndTransparencyRule) {
  // 24-bit pixels are blue, green, red and keep the top five bits of each: bytes 255, 8, 0 give
  // blue 31 and green 8 >> 3 = 1. In the 1-bit case the top row is the second stored one: 0x01
  // lights x = 7 and 0x30 lights x = 10 and 11, since the highest bit is the leftmost pixel.
  const BmpCase cases[] = {
      // The stored first row is the bottom one: 0x12 gives colour 1 then colour 2 there.
      {"4-bit nibble order", make_bmp(4, 2, 4, 0, ramp_palette(16), {{0x12, 0x30}, {0x03, 0x21}}),
       0, 4, 2,
       {OPAQUE, BLUE | OPAQUE, GREEN | OPAQUE, RED | OPAQUE,
        RED | OPAQUE, GREEN | OPAQUE, BLUE | OPAQUE, OPAQUE}},
      {"4-bit index 0 clear with the flag", make_bmp(2, 1, 4, 16, ramp_palette(16), {{0x01}}), 1,
       2, 1, {0, RED | OPAQUE}},
      {"8-bit index 0 stays opaque with the flag", make_bmp(3, 1, 8, 0, ramp_palette(256),
       {{0, 1, 3}}), 1, 3, 1, {OPAQUE, RED | OPAQUE, BLUE | OPAQUE}},
      {"8-bit index past a short palette reads black",
       make_bmp(2, 1, 8, 4, ramp_palette(4), {{2, 200}}), 0, 2, 1, {GREEN | OPAQUE, OPAQUE}},
      {"24-bit black clear with the flag", make_bmp(2, 1, 24, 0, {}, {{0, 0, 0, 0, 0, 255}}), 1,
       2, 1, {0, RED | OPAQUE}},
      {"24-bit black opaque without the flag",
       make_bmp(2, 1, 24, 0, {}, {{0, 0, 0, 255, 8, 0}}), 0, 2, 1,
       {OPAQUE, BLUE | (1 << 5) | OPAQUE}},
      // 12 pixels: two data bytes and two padding bytes per row; bits past x = 11 and the
      // padding are ignored even when set.
      {"1-bit 12-pixel rows", make_bmp(12, 2, 1, 0, {0, 0}, {{0x80, 0x1F, 0xFF, 0xFF},
       {0x01, 0x30, 0xFF, 0xFF}}), 1, 12, 2,
       {0, 0, 0, 0, 0, 0, 0, INK, 0, 0, INK, INK,
        INK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, INK}},
  };
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Four guard pixels follow the picture, while the capacity passed is the exact pixel count.
    // This checks both that an exact fit is accepted and that nothing is written past it.
    std::vector<Pixel16> out(c.expected.size() + 4, UNTOUCHED);
    int w = 0, h = 0;
    ASSERT_EQ(decode_bmp(c.file.data(), c.file.size(), out.data(), c.expected.size(),
                         c.index0_transparent, &w, &h), BMP_OK);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(std::vector<Pixel16>(out.begin(), out.begin() + c.expected.size()), c.expected);
    for (size_t i = c.expected.size(); i < out.size(); ++i) EXPECT_EQ(out[i], UNTOUCHED);
  }
}

TEST(DecodeBmp, RejectsBadFilesWithoutWriting) {
  // A valid 8 x 4, 8-bit file to break in one way per case.
  const Bytes good = make_bmp(8, 4, 8, 0, ramp_palette(256), std::vector<Bytes>(4, Bytes(8, 1)));
  // The damage functions are lambdas without captures, so they convert to plain function pointers.
  // Capacity counts pixels, not bytes: the 8 x 4 picture needs 32, so 31 is one short.
  struct BadCase {
    const char* name;
    void (*damage)(Bytes&);
    int expected;
    size_t capacity;
  };
  // The undamaged file has 54 + 1024 + 32 = 1110 bytes, a colours field of 0 standing for all 256
  // entries. Cutting it to 1054 ends it inside the palette, which must reach 1078. The 32768 x
  // 32768 case also fixes the order of the checks: missing data is reported before lack of room,
  // although the output holds just 32 pixels.
  const BadCase cases[] = {
      {"shorter than the headers", [](Bytes& b) { b.resize(53); }, BMP_BAD_HEADER, 32},
      {"no BM signature", [](Bytes& b) { b[0] = 'X'; }, BMP_BAD_HEADER, 32},
      {"larger information header", [](Bytes& b) { put_u32(b, 14, 124); }, BMP_BAD_HEADER, 32},
      {"compressed", [](Bytes& b) { put_u32(b, 30, 1); }, BMP_BAD_HEADER, 32},
      {"negative width", [](Bytes& b) { put_u32(b, 18, static_cast<uint32_t>(-8)); },
       BMP_BAD_SIZE, 32},
      {"negative height (top-down)", [](Bytes& b) { put_u32(b, 22, static_cast<uint32_t>(-4)); },
       BMP_BAD_SIZE, 32},
      {"zero width", [](Bytes& b) { put_u32(b, 18, 0); }, BMP_BAD_SIZE, 32},
      {"huge width", [](Bytes& b) { put_u32(b, 18, 0x7FFFFFFF); }, BMP_BAD_SIZE, 32},
      {"huge but allowed sides", [](Bytes& b) { put_u32(b, 18, 32768); put_u32(b, 22, 32768); },
       BMP_TRUNCATED, 32},
      {"16 bits", [](Bytes& b) { put_u16(b, 28, 16); }, BMP_BAD_DEPTH, 32},
      {"32 bits", [](Bytes& b) { put_u16(b, 28, 32); }, BMP_BAD_DEPTH, 32},
      {"more than 256 colours", [](Bytes& b) { put_u32(b, 46, 257); }, BMP_BAD_PALETTE, 32},
      {"palette past the end", [](Bytes& b) { b.resize(54 + 1000); }, BMP_BAD_PALETTE, 32},
      {"truncated pixel data", [](Bytes& b) { b.pop_back(); }, BMP_TRUNCATED, 32},
      {"output too small", [](Bytes&) {}, BMP_NO_ROOM, 31},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so no fault carries over to the next.
    Bytes file = good;
    c.damage(file);
    std::vector<Pixel16> out(32, UNTOUCHED);
    // No valid size is -1, so the checks below show that a refused file leaves width and height
    // alone as well as the pixels.
    int w = -1, h = -1;
    EXPECT_EQ(decode_bmp(file.data(), file.size(), out.data(), c.capacity, 0, &w, &h),
              c.expected);
    EXPECT_EQ(out, std::vector<Pixel16>(32, UNTOUCHED));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
  }
}

TEST(ResampleNearest, EnlargesShrinksAndStaysInside) {
  // Source pixel value = its x + 256 y, so every output pixel tells where it came from.
  auto source = [](int w, int h) {
    // Works for sides up to 256: the largest value is 255 + 256 * 255 = 65535, which just fits 16
    // bits. Beyond that, positions would no longer be unique.
    std::vector<Pixel16> s(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s[y * w + x] = static_cast<Pixel16>(x + 256 * y);
    return s;
  };
  {
    SCOPED_TRACE("128 x 128 to 256 x 256: 2 x 2 blocks");
    const auto src = source(128, 128);
    std::vector<Pixel16> dst(256 * 256);
    resample_nearest(src.data(), 128, 128, dst.data(), 256, 256);
    // Halving both coordinates gives the source: output (5, 3) comes from source (2, 1), value 2 +
    // 256 = 258.
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) ASSERT_EQ(dst[y * 256 + x], (x / 2) + 256 * (y / 2));
  }
  {
    SCOPED_TRACE("256 x 256 to 64 x 256: every fourth column from column 0");
    const auto src = source(256, 256);
    std::vector<Pixel16> dst(64 * 256);
    resample_nearest(src.data(), 256, 256, dst.data(), 64, 256);
    // The last output column, 63, reads source column 252, not the source's right edge at 255.
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(dst[y * 64 + x], static_cast<Pixel16>(4 * x + 256 * y));
  }
  // Uneven sizes: every destination pixel is written, nothing past it, and the source
  // coordinates never decrease along a row or down a column.
  const int sizes[][4] = {{5, 3, 2, 7}, {3, 5, 7, 2}, {1, 1, 9, 4}, {9, 4, 1, 1}, {7, 7, 7, 7}};
  // Each entry is source width, source height, output width, output height.
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3]);
    const auto src = source(s[0], s[1]);
    std::vector<Pixel16> dst(static_cast<size_t>(s[2]) * s[3] + 8, UNTOUCHED);
    resample_nearest(src.data(), s[0], s[1], dst.data(), s[2], s[3]);
    for (int y = 0; y < s[3]; ++y) {
      for (int x = 0; x < s[2]; ++x) {
        const Pixel16 p = dst[y * s[2] + x];
        // The guard value would mean column 52 of row 18. These sources are at most 9 wide and 7
        // high, so it cannot be a legitimate copy.
        ASSERT_NE(p, UNTOUCHED);
        // The remainder by 256 is the source column and the quotient the source row, so these two
        // bounds catch a read outside the source.
        ASSERT_LT(p % 256, s[0]);
        ASSERT_LT(p / 256, s[1]);
        if (x > 0) {
          ASSERT_GE(p % 256, dst[y * s[2] + x - 1] % 256);
        }
        if (y > 0) {
          ASSERT_GE(p / 256, dst[(y - 1) * s[2] + x] / 256);
        }
      }
    }
    EXPECT_EQ(dst[0], 0) << "the first pixel comes from the first source pixel";
    for (size_t i = static_cast<size_t>(s[2]) * s[3]; i < dst.size(); ++i) {
      EXPECT_EQ(dst[i], UNTOUCHED);
    }
  }
  // An empty source or an empty output must be a no-op; the output buffer has room in both calls,
  // so a stray write would show.
  std::vector<Pixel16> dst(4, UNTOUCHED);
  const Pixel16 one = 7;
  resample_nearest(&one, 0, 1, dst.data(), 2, 2);
  resample_nearest(&one, 1, 1, dst.data(), 2, 0);
  EXPECT_EQ(dst, std::vector<Pixel16>(4, UNTOUCHED));
}

// An SPF1 pack: palette entry i = 0xFF000000 + i (entry 0 transparent), frames of
// (width, height) filled with index = 1 + position.
Bytes make_pack(const std::vector<std::pair<uint32_t, uint32_t>>& frames, uint32_t count) {
  // Header layout: 4 bytes of magic, a 4-byte word, 256 palette entries of 4 bytes and the frame
  // count at 1032, 1036 bytes in all.
  Bytes b(1036, 0);
  std::memcpy(b.data(), "SPF1", 4);
  put_u32(b, 4, 8);
  for (int i = 1; i < 256; ++i) put_u32(b, 8 + 4 * i, 0xFF000000u + i);
  // The count comes from the caller and not from the list, so a test can build a pack that claims
  // more frames than it holds.
  put_u32(b, 1032, count);
  for (auto [w, h] : frames) {
    const size_t at = b.size();
    b.resize(at + 8);
    put_u32(b, at, w);
    put_u32(b, at + 4, h);
    // The product is 32-bit: 0x10000 x 0x10000 wraps to 0, so that frame gets its size words and
    // no pixels. Indices wrap as well, reaching 0 at the 256th pixel.
    for (uint32_t i = 0; i < w * h; ++i) b.push_back(static_cast<uint8_t>(1 + i));
  }
  return b;
}

// The fallback for a bad frame is exactly one upload: 32 x 32 at 16 bits, hence 2048 zero bytes,
// and zero pixels are transparent. The call count also rules out a partial upload before it.
void expect_blank(int slot) {
  ASSERT_EQ(recording.calls.size(), 1u);
  const Call& c = recording.calls[0];
  EXPECT_EQ(c.op, Op::CREATE_TEXTURE);
  EXPECT_EQ(c.slot, slot);
  EXPECT_EQ(c.width, 32);
  EXPECT_EQ(c.height, 32);
  EXPECT_EQ(c.bits, 16);
  EXPECT_EQ(c.pixels, Bytes(2048, 0));
}

TEST(LoadSpriteFrame, WalksToTheFrameAndMapsThePalette) {
  const Bytes pack = make_pack({{2, 2}, {4, 1}, {1, 3}}, 3);
  // Fills the shared scratch with a pattern absent from the expected pixels, so leftovers from
  // earlier use cannot pass for decoded output.
  std::memset(&image_scratch, 0xAB, sizeof image_scratch);
  start_recording();
  // Reaching frame 1 means stepping over frame 0, 8 size bytes and 4 indices, from 1036 to 1048.
  // Its indices 1 to 4 map to palette words stored low byte first, so index 2 uploads as 2, 0, 0,
  // 0xFF.
  load_sprite_frame(7, pack.data(), pack.size(), 1);
  ASSERT_EQ(recording.calls.size(), 1u);
  const Call& c = recording.calls[0];
  EXPECT_EQ(c.slot, 7);
  EXPECT_EQ(c.width, 4);
  EXPECT_EQ(c.height, 1);
  EXPECT_EQ(c.bits, 32);
  const Bytes expected = {1, 0, 0, 0xFF, 2, 0, 0, 0xFF, 3, 0, 0, 0xFF, 4, 0, 0, 0xFF};
  EXPECT_EQ(c.pixels, expected);
}

TEST(LoadSpriteFrame, BadPacksAndFramesGiveTheTransparentTexture) {
  const Bytes pack = make_pack({{2, 2}, {4, 1}, {1, 3}}, 3);
  struct BadCase {
    const char* name;
    Bytes pack;
    int frame;
  };
  Bytes wrong_magic = pack;
  wrong_magic[3] = '2';
  Bytes wrong_header = pack;
  wrong_header[4] = 9;
  // Loses one index byte of frame 2 only; frames 0 and 1 remain whole.
  Bytes cut = pack;
  cut.pop_back();
  // Some cases pass the simpler checks on purpose. Frame 5 is below the claimed count of 1000, so
  // only the walk finds the pack's end, and the 256 x 256 frame has all its 65536 index bytes
  // present, so only a size limit refuses it.
  const BadCase cases[] = {
      {"frame -1", pack, -1},
      {"frame = frame count", pack, 3},
      {"wrong magic", wrong_magic, 0},
      {"header word not 8", wrong_header, 0},
      {"shorter than the header", Bytes(pack.begin(), pack.begin() + 1035), 0},
      {"last frame cut short", cut, 2},
      {"count larger than the frames present", make_pack({{2, 2}}, 1000), 5},
      {"frame size past the pack", make_pack({{0x10000, 0x10000}}, 1), 0},
      {"frame larger than the scratch", make_pack({{256, 256}}, 1), 0},
      {"empty frame", make_pack({{0, 16}}, 1), 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_recording();
    load_sprite_frame(12, c.pack.data(), c.pack.size(), c.frame);
    expect_blank(12);
  }
}

// A temporary program folder with a bitmaps folder; removed at the end of the test.
class BitmapFolder : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/strumdeck-bitmaps-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(mkdir((root_ + "/bitmaps").c_str(), 0700), 0);
    std::snprintf(launch.program_folder, sizeof launch.program_folder, "%s/", root_.c_str());
    launch.path_separator = '/';
    // The loaders keep their state in globals that outlive a test; without this reset the cycle
    // position and pictures of an earlier test would leak in.
    neck_file_number = 0;
    free_images();
  }
  void TearDown() override {
    // rmdir removes empty folders only, so the files go first. Paths may be listed twice or be
    // gone already; the failed unlink is ignored.
    for (const std::string& f : written_) unlink(f.c_str());
    rmdir((root_ + "/bitmaps").c_str());
    rmdir(root_.c_str());
    launch.program_folder[0] = '\0';
    free_images();
  }
  // Nulling the pointers matters as much as freeing: the tests read null as no picture loaded, and
  // a second call must not free the same memory again.
  static void free_images() {
    std::free(custom_neck);
    std::free(custom_background);
    custom_neck = nullptr;
    custom_background = nullptr;
  }
  // Writing an existing name replaces that file's contents. A failed assertion here leaves only
  // this helper, not the calling test.
  void write(const char* name, const Bytes& bytes) {
    const std::string path = root_ + "/bitmaps/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    written_.push_back(path);
  }
  // A 2 x 2, 24-bit picture of one colour (0xRRGGBB).
  static Bytes solid(uint32_t rgb) {
    const Bytes row = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                       static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb),
                       static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16)};
    return make_bmp(2, 2, 24, 0, {}, {row, row});
  }
  std::string root_;
  std::vector<std::string> written_;
};

TEST_F(BitmapFolder, NeckFilesCycleAndBadFilesCountAsMissing) {
  load_neck_bitmap();
  EXPECT_EQ(custom_neck, nullptr) << "no neck files";
  EXPECT_EQ(neck_file_number, 0);

  write("neck0.bmp", solid(0xFF0000));
  write("neck1.bmp", solid(0x00FF00));
  // Two files alternate: after neck1 there is no neck2, so the search starts again at neck0.
  const Pixel16 expected[] = {RED | OPAQUE, GREEN | OPAQUE, RED | OPAQUE, GREEN | OPAQUE};
  for (Pixel16 colour : expected) {
    load_neck_bitmap();
    ASSERT_NE(custom_neck, nullptr);
    EXPECT_EQ(custom_neck[0], colour);
    // The last pixel is checked with the first to show that the 2 x 2 picture was scaled over the
    // whole neck buffer.
    EXPECT_EQ(custom_neck[NECK_WIDTH * NECK_HEIGHT - 1], colour);
  }

  // neck1 broken: the cycle falls back to neck0 every time.
  Bytes broken = solid(0x00FF00);
  // Removes just the two padding bytes of the last stored row, leaving 68 of 70 bytes. Every
  // colour byte is still there, yet the file must count as truncated.
  broken.resize(broken.size() - 2);
  write("neck1.bmp", broken);
  for (int song = 0; song < 3; ++song) {
    load_neck_bitmap();
    EXPECT_EQ(custom_neck[0], RED | OPAQUE);
    // The number is the next file to try: loading neck0 leaves 1, so each round tries the broken
    // neck1 again before falling back.
    EXPECT_EQ(neck_file_number, 1);
  }

  // Only neck.bmp: used, and kept when every file has gone.
  unlink((root_ + "/bitmaps/neck0.bmp").c_str());
  write("neck.bmp", solid(0x0000FF));
  load_neck_bitmap();
  EXPECT_EQ(custom_neck[0], BLUE | OPAQUE);
  unlink((root_ + "/bitmaps/neck.bmp").c_str());
  load_neck_bitmap();
  EXPECT_EQ(custom_neck[0], BLUE | OPAQUE);
}

TEST_F(BitmapFolder, BackgroundIsScaledTo256OrLeftAbsent) {
  Bytes bad = solid(0x00FF00);
  // Overwrites the depth field of a 24-bit picture with 32, a depth the decoder refuses.
  put_u16(bad, 28, 32);
  write("background.bmp", bad);
  load_background_bitmap();
  EXPECT_EQ(custom_background, nullptr) << "unsupported depth is treated as missing";

  // 4 x 1, 8-bit: red, green, blue, black, each stretched to a 64-pixel band.
  write("background.bmp", make_bmp(4, 1, 8, 4, {0, 0xFF0000, 0x00FF00, 0x0000FF}, {{1, 2, 3, 0}}));
  load_background_bitmap();
  ASSERT_NE(custom_background, nullptr);
  const Pixel16 bands[] = {RED | OPAQUE, GREEN | OPAQUE, BLUE | OPAQUE, OPAQUE};
  // The source has a single row, so the first and last output rows must both show the same four
  // bands.
  for (int y : {0, 255}) {
    for (int x = 0; x < 256; ++x) ASSERT_EQ(custom_background[y * 256 + x], bands[x / 64]);
  }
}

// A pipe, a folder or a device in place of a picture: missing, and never waited on.
TEST_F(BitmapFolder, FilesThatAreNotRegularCountAsMissing) {
  for (OddFile kind : ODD_FILES) {
    SCOPED_TRACE(odd_file_name(kind));
    for (const char* name : {"background.bmp", "neck0.bmp", "neck.bmp"}) {
      const std::string path = root_ + "/bitmaps/" + name;
      ASSERT_TRUE(make_odd_file(path, kind));
      written_.push_back(path);
    }
    load_background_bitmap();
    load_neck_bitmap();
    EXPECT_EQ(custom_background, nullptr);
    EXPECT_EQ(custom_neck, nullptr);
    EXPECT_EQ(neck_file_number, 0);
    for (const std::string& f : written_) {
      // An entry may be a folder, which unlink refuses, so rmdir follows.
      if (unlink(f.c_str()) != 0) rmdir(f.c_str());
    }
    // The next kind reuses the same three paths, so the list must start empty along with the
    // folder.
    written_.clear();
  }
}

}  // namespace
