// The built-in 16 x 16 text font, rasterized from DejaVu Sans Mono at generation time.
#include "tools/assetgen/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// 14 pixels high with baseline on row 13 keeps every Latin-1 glyph inside the cell; the
// horizontal size is widened so that one advance fills the 16 columns the text cells stretch,
// leaving the rightmost column empty (text strokes come out one column wider on the right).
constexpr int FONT_PIXEL_HEIGHT = 14;
constexpr int FONT_PIXEL_WIDTH = 22;
constexpr int FONT_BASELINE_ROW = 13;

// The hyphen and the soft hyphen: the rasterized single row of six columns turns into a blob
// once the row pairs are joined, so both are a bar two rows high instead.
constexpr int HYPHEN_CODES[] = {'-', 0xAD};
constexpr int HYPHEN_TOP_ROW = 8;
constexpr uint16_t HYPHEN_ROW = 0x1FF8;  // columns 3..12

std::array<uint16_t, 224 * 16> rasterize_font() {
  std::array<uint16_t, 224 * 16> rows{};
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, MONO_FONT_FILE, 0, &face) != 0) {
    std::fprintf(stderr, "assetgen: cannot open %s\n", MONO_FONT_FILE);
    std::exit(1);
  }
  FT_Set_Pixel_Sizes(face, FONT_PIXEL_WIDTH, FONT_PIXEL_HEIGHT);
  for (int code = 32; code < 256; ++code) {
    if (code >= 127 && code <= 159) continue;  // control codes have no glyph
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      std::fprintf(stderr, "assetgen: no glyph for code %d\n", code);
      std::exit(1);
    }
    FT_GlyphSlot g = face->glyph;
    int width = static_cast<int>(g->bitmap.width), height = static_cast<int>(g->bitmap.rows);
    // Centre the advance in the 15 usable columns.
    int left = g->bitmap_left + (15 - static_cast<int>(g->advance.x / 64)) / 2;
    if (left < 0) left = 0;
    if (left + width > 15) left = 15 - width;
    int top = FONT_BASELINE_ROW - g->bitmap_top;
    if (left < 0 || top < 0 || top + height > 16) {
      std::fprintf(stderr, "assetgen: glyph %d does not fit the cell (%d x %d at %d, %d)\n", code,
                   width, height, left, top);
      std::exit(1);
    }
    for (int y = 0; y < height; ++y) {
      const unsigned char* src = g->bitmap.buffer + y * g->bitmap.pitch;
      for (int x = 0; x < width; ++x) {
        if (src[x / 8] & (0x80 >> (x % 8))) {
          rows[(code - 32) * 16 + top + y] |= static_cast<uint16_t>(0x8000 >> (left + x));
        }
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  for (int code : HYPHEN_CODES) {
    uint16_t* glyph = &rows[(code - 32) * 16];
    std::fill(glyph, glyph + 16, 0);
    glyph[HYPHEN_TOP_ROW] = glyph[HYPHEN_TOP_ROW + 1] = HYPHEN_ROW;
  }
  return rows;
}
