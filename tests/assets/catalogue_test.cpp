// The built-in catalogue: every asset has its catalogued size, format and frame layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/builtin_assets.h"

namespace {

// Checks the bytes of the built-in assets against expected sizes and layouts. The bitmap and pack
// tests loop over tables of cases and read multi-byte fields with le32 and le16, while the font,
// sample and silent-track tests walk their data directly. ASSERT stops a test where later reads
// depend on the result; EXPECT lets the remaining checks go on, and SCOPED_TRACE names the asset
// or index in a failure.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct BmpCase {
  const char* name;
  const uint8_t* data;
  int size, width, height, bits, colours;
};

// The transparency test takes entries 0 to 2 by position, so the emblem and the two wide bitmaps
// must stay first.
const BmpCase BMP_CASES[] = {
    {"emblem", emblem_bmp, EMBLEM_BMP_SIZE, 128, 128, 4, 16},
    {"W1", wide_bmp_w1, WIDE_BMP_SIZE, 256, 128, 4, 16},
    {"W2", wide_bmp_w2, WIDE_BMP_SIZE, 256, 128, 4, 16},
    {"N0a", neck_bmp_n0a, NECK_BMP8_SIZE, 64, 256, 8, 256},
    {"N0b", neck_bmp_n0b, NECK_BMP8_SIZE, 64, 256, 8, 256},
    {"N0c", neck_bmp_n0c, NECK_BMP8_SIZE, 64, 256, 8, 256},
    {"N1a", neck_bmp_n1a, NECK_BMP4_SIZE, 64, 256, 4, 16},
    {"N1b", neck_bmp_n1b, NECK_BMP4_SIZE, 64, 256, 4, 16},
    {"N1c", neck_bmp_n1c, NECK_BMP4_SIZE, 64, 256, 4, 16},
    {"N2a", neck_bmp_n2a, NECK_BMP24_SIZE, 64, 256, 24, 0},
    {"N2b", neck_bmp_n2b, NECK_BMP24_SIZE, 64, 256, 24, 0},
    {"N3", neck_bmp_n3, NECK_BMP4_SIZE, 64, 256, 4, 16},
};

TEST(BuiltinCatalogue, BitmapsHaveTheirCataloguedHeaders) {
  // The catalogue's byte sizes themselves: header + palette + pixel rows (emblem: 384 more).
  EXPECT_EQ(EMBLEM_BMP_SIZE, 54 + 64 + 8192 + 384);
  EXPECT_EQ(WIDE_BMP_SIZE, 54 + 64 + 16384);
  EXPECT_EQ(NECK_BMP8_SIZE, 54 + 1024 + 16384);
  EXPECT_EQ(NECK_BMP4_SIZE, 54 + 64 + 8192);
  EXPECT_EQ(NECK_BMP24_SIZE, 54 + 49152);
  for (const BmpCase& c : BMP_CASES) {
    SCOPED_TRACE(c.name);
    const uint8_t* b = c.data;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b + 2), static_cast<uint32_t>(c.size));
    // The pixel offset is 14 + 40 header bytes plus the palette: 118 for 16 colours, 1078 for 256,
    // 54 for none.
    EXPECT_EQ(le32(b + 10), static_cast<uint32_t>(54 + 4 * c.colours));
    EXPECT_EQ(le32(b + 14), 40u);
    EXPECT_EQ(static_cast<int32_t>(le32(b + 18)), c.width);
    EXPECT_EQ(static_cast<int32_t>(le32(b + 22)), c.height);  // positive: bottom-up rows
    EXPECT_EQ(le16(b + 26), 1);
    EXPECT_EQ(le16(b + 28), c.bits);
    EXPECT_EQ(le32(b + 30), 0u);  // uncompressed
    EXPECT_EQ(le32(b + 46), static_cast<uint32_t>(c.colours));
    // BMP rows are padded to a multiple of 4 bytes: 64 pixels at 24 bits are 1536 bits, or 48
    // words, or 192 bytes.
    int row_bytes = ((c.width * c.bits + 31) / 32) * 4;
    // Not an equality, because the emblem holds 384 bytes beyond its pixel rows.
    EXPECT_LE(54 + 4 * c.colours + row_bytes * c.height, c.size);
    for (int i = 0; i < c.colours; ++i) EXPECT_EQ(b[54 + 4 * i + 3], 0) << "palette entry " << i;
  }
}

TEST(BuiltinCatalogue, TransparentBitmapsUseIndexZeroForTheBackground) {
  // Emblem and crowds are decoded with index 0 transparent: it must be used, and be black so
  // that the crowd's lower bands, drawn without the alpha test, show no stray colour.
  for (const BmpCase& c : {BMP_CASES[0], BMP_CASES[1], BMP_CASES[2]}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(le32(c.data + 54) & 0xFFFFFF, 0u);
    int zeros = 0;
    // Each byte holds two pixels, and 128 or 256 pixels fill whole 4-byte words, so no padding is
    // counted. The data starts at 118.
    for (int i = 0; i < c.width * c.height / 2; ++i) {
      uint8_t v = c.data[118 + i];
      zeros += (v >> 4) == 0;
      zeros += (v & 15) == 0;
    }
    EXPECT_GT(zeros, 0);
    EXPECT_LT(zeros, c.width * c.height);
  }
}

struct FrameSize {
  int w, h;
};

struct PackCase {
  const char* name;
  const uint8_t* data;
  int size;
  std::vector<FrameSize> frames;
};

// The decoration packs have 17 frames: seven of mixed sizes, then ten of 16 x 16 that
// build_play_textures loads as digits from frame 7 on.
std::vector<PackCase> pack_cases() {
  std::vector<FrameSize> notes(12, {128, 128});
  std::vector<FrameSize> decoration{{128, 32}, {128, 64}, {64, 128}, {32, 32},
                                    {128, 128}, {128, 64}, {128, 64}};
  decoration.insert(decoration.end(), 10, {16, 16});
  return {
      {"A", frontend_pack_a, FRONTEND_PACK_A_SIZE, {{128, 64}, {128, 64}, {32, 32}, {128, 64}}},
      {"B", frontend_pack_b, FRONTEND_PACK_B_SIZE, {{128, 32}, {128, 64}}},
      {"notes 1", note_pack_1, NOTE_PACK_SIZE, notes},
      {"notes 2", note_pack_2, NOTE_PACK_SIZE, notes},
      {"D1", decoration_pack_d1, DECORATION_PACK_SIZE, decoration},
      {"D2", decoration_pack_d2, DECORATION_PACK_SIZE, decoration},
      {"D3", decoration_pack_d3, DECORATION_PACK_SIZE, decoration},
  };
}

TEST(BuiltinCatalogue, SpritePacksHaveTheirFrameLayout) {
  for (const PackCase& c : pack_cases()) {
    SCOPED_TRACE(c.name);
    const uint8_t* p = c.data;
    ASSERT_EQ(std::memcmp(p, "SPF1", 4), 0);
    EXPECT_EQ(le32(p + 4), 8u);
    EXPECT_EQ(le32(p + 8), 0x00000000u);  // entry 0: transparent
    // Entries 1 to 15 are an opaque grey ramp: k = 1 gives 0xFF111111 and k = 15 gives 0xFFFFFFFF.
    for (uint32_t k = 1; k <= 15; ++k) EXPECT_EQ(le32(p + 8 + 4 * k), 0xFF000000u | 0x111111u * k);
    // The count follows the 8 header bytes and 256 palette words, 8 + 1024 = 1032, so the first
    // frame header is at 1036.
    ASSERT_EQ(le32(p + 1032), c.frames.size());
    size_t at = 1036;
    for (size_t f = 0; f < c.frames.size(); ++f) {
      ASSERT_LE(at + 8, static_cast<size_t>(c.size));
      EXPECT_EQ(le32(p + at), static_cast<uint32_t>(c.frames[f].w)) << "frame " << f;
      EXPECT_EQ(le32(p + at + 4), static_cast<uint32_t>(c.frames[f].h)) << "frame " << f;
      size_t pixels = static_cast<size_t>(c.frames[f].w) * c.frames[f].h;
      ASSERT_LE(at + 8 + pixels, static_cast<size_t>(c.size));
      size_t drawn = 0;
      // Index 0 is the transparent entry, so this counts visible pixels; a 128 x 128 frame needs
      // more than 2048.
      for (size_t i = 0; i < pixels; ++i) drawn += p[at + 8 + i] != 0;
      EXPECT_GT(drawn, pixels / 8) << "frame " << f << " is nearly empty";
      at += 8 + pixels;
    }
    EXPECT_EQ(at, static_cast<size_t>(c.size));
  }
}

TEST(BuiltinCatalogue, FontGlyphsFitTheirCells) {
  const int32_t cells[8][2] = {{64, 64}, {32, 32}, {16, 24}, {12, 16}, {16, 16}, {12, 24}, {15, 24}, {128, 192}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(font_cell_sizes[i][0], cells[i][0]);
    EXPECT_EQ(font_cell_sizes[i][1], cells[i][1]);
  }
  for (int code = 32; code < 256; ++code) {
    SCOPED_TRACE(code);
    int ink = 0;
    for (int r = 0; r < FONT_GLYPH_ROWS; ++r) {
      uint16_t row = font_glyphs[code - 32][r];
      // draw_glyph_rows emits a run only when a later column ends it, so ink in the last column
      // would leave a run undrawn.
      EXPECT_EQ(row & 1, 0) << "rightmost column must stay empty, row " << r;
      ink += __builtin_popcount(row);
    }
    // 127 to 159 are the delete and C1 control codes; 160 is the no-break space, blank as well.
    bool control = code >= 127 && code <= 159;
    bool blank = code == 32 || code == 160 || control;
    if (blank) {
      EXPECT_EQ(ink, 0);
    } else {
      EXPECT_GT(ink, 0);
    }
  }
  // Letters span most of the cell, so text cells are filled rather than half empty.
  uint16_t spread = 0;
  // ORing the rows leaves one bit for each column with ink anywhere, so the count is of columns,
  // not pixels.
  for (int r = 0; r < FONT_GLYPH_ROWS; ++r) spread |= font_glyphs['M' - 32][r];
  EXPECT_GE(__builtin_popcount(spread), 10);
}

TEST(BuiltinCatalogue, SamplesHaveTheirLengths) {
  // effect_index is not the array position: 3 is absent, so position 3 holds effect 4.
  const int indices[BUILTIN_SAMPLE_COUNT] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};
  const int lengths[BUILTIN_SAMPLE_COUNT] = {17133, 11243, 12179, 33458, 8000, 10976, 301, 28419, 79211, 83443};
  for (int i = 0; i < BUILTIN_SAMPLE_COUNT; ++i) {
    SCOPED_TRACE(i);
    const BuiltinSample& s = builtin_samples[i];
    EXPECT_EQ(s.effect_index, indices[i]);
    // Stops here on a wrong size, since the loop and the last-sample check read up to s.size.
    ASSERT_EQ(s.size, lengths[i]);
    ASSERT_NE(s.data, nullptr);
    int peak = 0;
    for (int k = 0; k < s.size; ++k) peak = std::max(peak, std::abs(static_cast<int>(s.data[k])));
    EXPECT_GE(peak, 64) << "audible";
    // Starting and ending near zero keeps the effect from clicking.
    EXPECT_LE(std::abs(static_cast<int>(s.data[0])), 8);
    EXPECT_LE(std::abs(static_cast<int>(s.data[s.size - 1])), 8);
  }
}

TEST(BuiltinCatalogue, SilentTrackIsThreeOggPagesLongerThan200ms) {
  const uint8_t* o = silent_track_ogg;
  size_t at = 0;
  int pages = 0;
  uint64_t last_granule = 0;
  uint8_t last_flags = 0;
  while (at < static_cast<size_t>(SILENT_TRACK_SIZE)) {
    ASSERT_LE(at + 27, static_cast<size_t>(SILENT_TRACK_SIZE));
    ASSERT_EQ(std::memcmp(o + at, "OggS", 4), 0) << "page " << pages;
    uint8_t flags = o[at + 5];
    if (pages == 0) {
      EXPECT_EQ(flags & 2, 2) << "first page begins the stream";
    }
    last_flags = flags;
    // The granule position is a 64-bit little-endian field at byte 6, read as two halves; the
    // value of the last page stays.
    last_granule = le32(o + at + 6) | static_cast<uint64_t>(le32(o + at + 10)) << 32;
    // Byte 26 counts the table entries, and the body length is their sum: a single entry of 30
    // gives a page of 27 + 1 + 30 = 58 bytes.
    int segments = o[at + 26];
    ASSERT_LE(at + 27 + segments, static_cast<size_t>(SILENT_TRACK_SIZE));
    size_t body = 0;
    for (int s = 0; s < segments; ++s) body += o[at + 27 + s];
    if (pages == 0) {
      EXPECT_EQ(std::memcmp(o + at + 27 + segments, "\x01vorbis", 7), 0);
    }
    at += 27 + segments + body;
    ++pages;
  }
  EXPECT_EQ(at, static_cast<size_t>(SILENT_TRACK_SIZE));
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(last_flags & 4, 4) << "last page ends the stream";
  // Sample rate from the identification header (after "\x01vorbis", version, channels).
  uint32_t rate = le32(o + 28 + 1 + 7 + 4 + 1);
  ASSERT_GT(rate, 0u);
  EXPECT_GT(last_granule * 1000 / rate, 200u);
}

}  // namespace
