// Text layout (cells, cursor, newline, centring, clipping) and the glyph trapezoid runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/text.h"
#include "tests/render/draw/recording_renderer.h"

namespace {

// Set as the text background, so that each character cell is drawn as a filled rectangle the tests
// can find.
constexpr Colour32 CELL = 0xFF202020;

// The defaulted comparison lets whole lists of cells be compared in one check.
struct Rect {
  int x0, y0, x1, y1;
  bool operator==(const Rect&) const = default;
};

// Collects the filled rectangles in drawing order, which is also the order of the characters.
// Glyph strokes are strips and do not appear here.
std::vector<Rect> cell_rects() {
  std::vector<Rect> rects;
  for (const Call* c : calls_of(Op::FILL_RECT)) {
    rects.push_back({c->vertices[0].x, c->vertices[0].y, c->vertices[1].x, c->vertices[1].y});
  }
  return rects;
}

// Text settings are globals that printing changes, so each test and each case starts from this
// state. Size 2 is the 16 x 24 cell.
void reset_text() {
  text_cursor_x = text_cursor_y = 0;
  text_colour = 0xFFFFFFFF;
  text_size = 2;
  text_background = CELL;
  text_centred = 0;
  font_ready = 0;
  text_clip_right = VIRTUAL_WIDTH;
  start_recording();
}

TEST(TextPrintf, DrawsCellsAtTheCursorAndMovesIt) {
  reset_text();
  text_colour = 0xFF00FF00;
  text_printf("%c%c", 'A', 'B');
  ASSERT_FALSE(recording.calls.empty());
  EXPECT_EQ(recording.calls.front().op, Op::BIND_TEXTURE);
  EXPECT_EQ(recording.calls.front().slot, 0);
  EXPECT_EQ(recording.calls.back().op, Op::FLUSH);
  EXPECT_EQ(cell_rects(), (std::vector<Rect>{{0, 0, 16, 24}, {16, 0, 32, 24}}));
  EXPECT_EQ(text_cursor_x, 32);
  EXPECT_EQ(text_cursor_y, 0);
  // Every glyph stroke lies inside its cell, in the text colour at text depth.
  const auto strips = calls_of(Op::STRIP);
  ASSERT_FALSE(strips.empty());
  bool second_cell_drawn = false;
  for (const Call* s : strips) {
    EXPECT_EQ(s->vertices.size(), 4u);
    // The first vertex tells which of the two 16-pixel cells a stroke belongs to.
    const int left = s->vertices[0].x < 16 ? 0 : 16;
    second_cell_drawn |= left == 16;
    for (const RecordedVertex& v : s->vertices) {
      EXPECT_GE(v.x, left);
      // Strokes reach at most column 15 and row 23 of their cell, since the glyph is scaled over
      // one pixel less than the cell size.
      EXPECT_LE(v.x, left + 15);
      EXPECT_GE(v.y, 0);
      EXPECT_LE(v.y, 23);
      EXPECT_EQ(v.colour, 0xFF00FF00u);
      EXPECT_EQ(v.depth, TEXT_DEPTH);
    }
  }
  // Without this, a run that drew only the first letter would pass the loop above.
  EXPECT_TRUE(second_cell_drawn);
  // The alpha test brackets the text.
  const auto alpha = calls_of(Op::ALPHA_TEST);
  EXPECT_EQ(alpha.front()->on, 1);
  EXPECT_EQ(alpha.back()->on, 0);
}

TEST(TextDraw, LayoutCases) {
  struct LayoutCase {
    const char* name;
    const char* text;
    int x, y, cell_width, cell_height;
    int centred, ready, clip_right;
    std::vector<Rect> cells;
    int cursor_x, cursor_y;
  };
  std::vector<Rect> hall_of_fame;
  // With the font ready each of the 12 characters, spaces included, takes 16 pixels although the
  // cell asked for is 12: the line is 192 wide and starts at 320 - 96 = 224.
  for (int i = 0; i < 12; ++i) hall_of_fame.push_back({224 + 16 * i, 40, 240 + 16 * i, 56});
  std::vector<Rect> hall_unready;
  // Without the font the cell width counts: 12 * 12 = 144, so the line starts at 320 - 72 = 248.
  for (int i = 0; i < 12; ++i) hall_unready.push_back({248 + 12 * i, 40, 260 + 12 * i, 56});
  // "<b>AB</b>" measures two characters (32 pixels), so its nine cells start at 304.
  std::vector<Rect> markup;
  for (int i = 0; i < 9; ++i) markup.push_back({304 + 16 * i, 0, 320 + 16 * i, 24});
  // Skipped characters still move the cursor. With the clip at 32, C would start at 32 and is not
  // drawn, yet the cursor ends at 48; a tab likewise leaves a gap of one cell. A newline goes to x
  // 0 rather than to the starting x, and y moves from 50 to 74.
  const LayoutCase cases[] = {
      {"newline returns to x 0 one cell lower", "A\nB", 100, 50, 16, 24, 0, 0, 640,
       {{100, 50, 116, 74}, {0, 74, 16, 98}}, 16, 74},
      {"centred with the font ready advances 16", "Hall Of Fame", 0, 40, 12, 16, 1, 1, 640,
       hall_of_fame, 416, 40},
      {"centred without the font advances by the cell", "Hall Of Fame", 0, 40, 12, 16, 1, 0, 640,
       hall_unready, 392, 40},
      {"centred markup is not measured, but drawn", "<b>AB</b>", 0, 0, 16, 24, 1, 1, 640,
       markup, 448, 0},
      {"empty centred text draws nothing", "", 5, 7, 16, 24, 1, 1, 640, {}, 320, 7},
      {"cells at or past the clip are skipped", "ABC", 0, 0, 16, 24, 0, 0, 32,
       {{0, 0, 16, 24}, {16, 0, 32, 24}}, 48, 0},
      {"control characters advance without a cell", "A\tB", 0, 0, 16, 24, 0, 0, 640,
       {{0, 0, 16, 24}, {32, 0, 48, 24}}, 48, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the three settings below, which it would otherwise overwrite.
    reset_text();
    text_centred = c.centred;
    font_ready = c.ready;
    text_clip_right = c.clip_right;
    text_draw(c.x, c.y, TEXT_DEPTH, 0xFFFFFFFF, c.text, c.cell_width, c.cell_height);
    EXPECT_EQ(cell_rects(), c.cells);
    EXPECT_EQ(text_cursor_x, c.cursor_x);
    EXPECT_EQ(text_cursor_y, c.cursor_y);
  }
}

TEST(TextPrintf, LongTextIsCutToOneScreenLine) {
  reset_text();
  const std::string long_text(5000, 'x');
  text_printf("%s%s", long_text.c_str(), long_text.c_str());
  EXPECT_EQ(cell_rects().size(), 40u);  // 640 / 16 characters at most
  // Clipping alone would let the cursor run on for all 10000 characters. Stopping at 40 * 16 = 640
  // shows that the text itself was cut.
  EXPECT_EQ(text_cursor_x, 640);
}

// A quadrilateral of one row pair in glyph coordinates: columns of the top start, bottom
// start, top end and bottom end.
struct Quad {
  // row is the upper row of the pair, and the lower edge lies on row + 1. Columns may go past the
  // ink, as a run's end is not its last pixel.
  int row, top_start, bottom_start, top_end, bottom_end;
};

TEST(DrawGlyph, RowPairsBecomeTrapezoids) {
  struct GlyphCase {
    const char* name;
    std::vector<std::pair<int, uint16_t>> rows;  // row index, word
    std::vector<Quad> quads;
  };
  // Column 0 is the highest bit, so column k is 1 << (15 - k).
  const uint16_t col3 = 1 << 12;
  // When only one row of a pair has ink, say a pixel in column 3, both edges start at 3. The edge
  // with ink ends at 5 and the empty one at 4, which gives the slanted side.
  const GlyphCase cases[] = {
      // Rows 0 and 1 hold one pixel in column 3: one quad X(3)..X(5) on both edges; the
      // pair (1, 2) has ink only on top.
      {"vertical pixel pair", {{0, col3}, {1, col3}}, {{0, 3, 3, 5, 5}, {1, 3, 3, 5, 4}}},
      // A diagonal step: top run at column 2, bottom at column 3.
      {"diagonal", {{4, 1 << 13}, {5, 1 << 12}},
       {{3, 2, 2, 3, 4}, {4, 2, 2, 4, 4}, {4, 3, 3, 4, 5}, {5, 3, 3, 5, 4}}},
      // Ink in the last column only never closes within the row: dropped.
      {"run open at column 15", {{7, 1}, {8, 1}}, {}},
      {"empty glyph", {}, {}},
  };
  const int x = 100, y = 200, w = 32, h = 48;
  // Grid lines are spread over w - 1 pixels with the fraction dropped: X(3) = 100 + 93 / 16 = 105
  // and X(5) = 100 + 155 / 16 = 109.
  auto X = [&](int k) { return x + ((w - 1) * k) / 16; };
  auto Y = [&](int r) { return y + ((h - 1) * r) / 16; };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t rows[16] = {};
    for (auto [r, word] : c.rows) rows[r] = word;
    start_recording();
    draw_glyph_rows(rows, 0xFF0000FF, x, y, w, h, 9);
    const auto strips = calls_of(Op::STRIP);
    ASSERT_EQ(strips.size(), c.quads.size());
    for (size_t i = 0; i < strips.size(); ++i) {
      const Quad& q = c.quads[i];
      // Start and end points alternate between top and bottom, the order in which a strip of four
      // vertices forms a quad.
      const std::vector<std::pair<int, int>> expected = {{X(q.top_start), Y(q.row)},
                                                         {X(q.bottom_start), Y(q.row + 1)},
                                                         {X(q.top_end), Y(q.row)},
                                                         {X(q.bottom_end), Y(q.row + 1)}};
      std::vector<std::pair<int, int>> got;
      for (const RecordedVertex& v : strips[i]->vertices) {
        got.push_back({v.x, v.y});
        EXPECT_EQ(v.colour, 0xFF0000FFu);
        EXPECT_EQ(v.depth, 9);
      }
      EXPECT_EQ(got, expected) << "quad " << i;
    }
    // 16 rows make 15 neighbouring pairs, and each is flushed even without ink, so the empty glyph
    // has the same count.
    EXPECT_EQ(calls_of(Op::FLUSH).size(), 15u) << "one flush per row pair";
  }
}

TEST(DrawGlyph, CodesWithoutGlyphsDrawNothing) {
  // Control codes, the space, and values on either side of the character range. The last two would
  // index outside the font if they were looked up.
  for (int code : {0, 10, 32, 256, -1}) {
    start_recording();
    draw_glyph(code, 0xFFFFFFFF, 0, 0, 16, 16, 0);
    // Not even a flush may be recorded, so the check for a drawable code has to come before the
    // row pairs are walked.
    EXPECT_TRUE(recording.calls.empty()) << code;
  }
}

TEST(BuildFontTexture, BlankSlotZeroAndFontReady) {
  for (int outline : {0, 1}) {
    // Cleared in each round so that the final check shows this call set it.
    font_ready = 0;
    start_recording();
    build_font_texture(outline);
    ASSERT_EQ(recording.calls.size(), 1u);
    const Call& c = recording.calls[0];
    EXPECT_EQ(c.op, Op::CREATE_TEXTURE);
    EXPECT_EQ(c.slot, 0);
    EXPECT_EQ(c.width, 16);
    EXPECT_EQ(c.height, 16);
    EXPECT_EQ(c.bits, 16);
    // 16 * 16 pixels of 2 bytes, all transparent. The outline choice makes no difference to the
    // texture.
    EXPECT_EQ(c.pixels, std::vector<uint8_t>(512, 0));
    EXPECT_EQ(font_ready, 1);
  }
}

}  // namespace
