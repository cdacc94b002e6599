// Text layout and the glyph trapezoid runs; the text state lives here.
#include "render/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "assets/builtin_assets.h"
#include "render/text_encoding.h"

// Lays text out in fixed cells and draws each character as geometry instead of sampling a font
// image. text_printf formats into a local buffer, picks the cell size and calls text_draw, which
// places the cells and passes visible characters through draw_glyph to draw_glyph_rows, where
// pairs of bitmap rows become four-point strips. The globals carry cursor, colours and options
// between calls; build_font_texture sets font_ready, which changes how centred text is spaced.
int text_cursor_x = 0;
int text_cursor_y = 0;
Colour32 text_colour = 0xFFFFFFFF;
int text_size = 2;
Colour32 text_background = 0;
int text_centred = 0;
int font_ready = 0;
int text_clip_right = VIRTUAL_WIDTH;

// Leaves text_centred, font_ready and text_clip_right as they are, so a caller that changed those
// must restore them itself.
void reset_text_state() {
  text_cursor_x = 0;
  text_cursor_y = 0;
  text_colour = 0xFFFFFFFF;
  text_background = 0;
  text_size = 2;
}

namespace {

constexpr int GLYPH_ADVANCE_FONT = 16;  // centred text with the font ready steps 16 pixels

// Character i of a text of the given length, 0 past its end.
unsigned char char_at(const uint8_t* text, int length, int i) {
  return i < length ? text[i] : 0;
}

// Counts what centred text lays out: at most max_chars characters, skipping "<x>" and "</x>"
// markup. Returns the character count; width gets 16 per character when the font is ready.
int measure_centred(const uint8_t* text, int length, int max_chars, int* width) {
  int n = 0;
  int w = 0;
  int i = 0;
  while (i < length && n < max_chars) {
    if (char_at(text, length, i) == '<' && char_at(text, length, i + 2) == '>') i += 3;
    if (char_at(text, length, i + 1) == '/' && char_at(text, length, i + 3) == '>') i += 4;
    if (i >= length) break;
    ++i;
    ++n;
    if (font_ready) w += GLYPH_ADVANCE_FONT;
  }
  *width = w;
  return n;
}

// The 16 steps cover width - 1 pixels, so the outer edge stays inside the cell: a 16-wide cell at
// x = 0 puts column 8 at 7 and column 16 at 15.
struct GlyphGrid {
  int x, y, w1, h1;  // cell origin, width - 1 and height - 1
  int column(int k) const { return x + (w1 * k) / 16; }
  int row(int r) const { return y + (h1 * r) / 16; }
};

void emit_run(const GlyphGrid& g, int r, int start_top, int start_bottom, int end_top,
              int end_bottom, Colour32 colour, int depth) {
  int top = g.row(r);
  int bottom = g.row(r + 1);
  strip_begin({colour, g.column(start_top), top, depth},
              {colour, g.column(start_bottom), bottom, depth},
              {colour, g.column(end_top), top, depth});
  strip_add({colour, g.column(end_bottom), bottom, depth});
  strip_end();
}

}  // namespace

void draw_glyph_rows(const uint16_t rows[16], Colour32 colour, int x, int y, int cell_width,
                     int cell_height, int depth) {
  const GlyphGrid g{x, y, cell_width - 1, cell_height - 1};
  // Each pass fills the band between two neighbouring rows, so 16 rows make 15 bands.
  for (int r = 0; r < 15; ++r) {
    const unsigned top_word = rows[r];
    const unsigned bottom_word = rows[r + 1];
    if ((top_word | bottom_word) == 0) {  // no ink: no run can open
      flush_batch();
      continue;
    }
    // state: 0 no run, 1 ink only in the top row, 2 only in the bottom row, 3 in both
    int state = 0;
    int st = 0, sb = 0, et = 0, eb = 0;
    // A run closes at the first column that breaks its pattern, and takes that column in. With ink
    // in columns 3 to 5 of the top row only, column 6 emits top 3 to 7 and bottom 3 to 4. Nothing
    // is emitted after the loop, so column 15 must be blank for the last run to be drawn.
    for (int c = 0; c < 16; ++c) {
      const int t = (top_word >> (15 - c)) & 1;
      const int b = (bottom_word >> (15 - c)) & 1;
      const int cur = t + 2 * b;
      bool emit = false;
      switch (state) {
        case 0:
          break;
        case 1:
          et = c + 1;
          if (cur == 3) {
            sb = c;
            eb = c + 1;
            state = 3;
          } else if (cur != 1) {
            if (cur == 2) eb = c + 1;
            emit = true;
          }
          break;
        case 2:
          eb = c + 1;
          if (cur == 3) {
            st = c;
            et = c + 1;
            state = 3;
          } else if (cur != 2) {
            if (cur == 1) et = c + 1;
            emit = true;
          }
          break;
        default:
          et = c + 1;
          eb = c + 1;
          if (cur != 3) emit = true;
          break;
      }
      if (emit) emit_run(g, r, st, sb, et, eb, colour, depth);
      // The column that closed a run may also open the next one, so it is used again as the start.
      if (state == 0 || emit) {
        state = cur;
        st = sb = c;
        et = eb = c + 1;
      }
    }
    flush_batch();
  }
}

void draw_glyph(int code, Colour32 colour, int x, int y, int cell_width, int cell_height,
                int depth) {
  if (code <= 32 || code > 255) return;
  draw_glyph_rows(font_glyphs[code - 32], colour, x, y, cell_width, cell_height, depth);
}

void text_draw(int x, int y, int depth, Colour32 colour, const char* text, int cell_width,
               int cell_height) {
  set_alpha_test(1);
  // Laid out as the font's codes; a longer text is cut where text_printf cuts it.
  uint8_t codes[TEXT_BUFFER_SIZE];
  const int bytes = text ? static_cast<int>(strnlen(text, TEXT_BUFFER_SIZE - 1)) : 0;
  const int length = text_for_drawing(text, bytes, codes);
  int advance = cell_width;
  if (text_centred && cell_width > 0) {
    int width = 0;
    const int n = measure_centred(codes, length, VIRTUAL_WIDTH / cell_width, &width);
    if (width != 0 && width <= VIRTUAL_WIDTH) {
      x = (VIRTUAL_WIDTH - width) / 2;
      advance = GLYPH_ADVANCE_FONT;
    } else {
      const int span = cell_width * n;
      x = (VIRTUAL_WIDTH - (span < VIRTUAL_WIDTH ? span : VIRTUAL_WIDTH)) / 2;
    }
  }
  if (advance > 0) {
    const int max_chars = VIRTUAL_WIDTH / advance;
    for (int i = 0; i < length && i < max_chars; ++i) {
      const unsigned char c = codes[i];
      if (c >= 32 && x < text_clip_right) {
        set_alpha_test(1);
        if (text_background != 0) {
          fill_rect(text_background, x, y, x + advance, y + cell_height, depth);
        }
        flush_batch();
        if (c != ' ') draw_glyph(c, colour, x, y, advance, cell_height, depth);
        flush_batch();
      }
      if (c == '\n') {
        x = 0;
        y += cell_height;
      } else {
        x += advance;
      }
    }
  }
  text_cursor_x = x;
  text_cursor_y = y;
  set_alpha_test(0);
}

void text_printf(const char* format, ...) {
  char buffer[TEXT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // After a formatting error the buffer contents cannot be relied on, so an empty string is drawn.
  if (written < 0) buffer[0] = '\0';
  bind_texture(0);
  const int size = (text_size >= 0 && text_size < FONT_CELL_SIZE_COUNT) ? text_size : 2;
  text_draw(text_cursor_x, text_cursor_y, TEXT_DEPTH, text_colour, buffer,
            font_cell_sizes[size][0], font_cell_sizes[size][1]);
  flush_batch();
}

void build_font_texture(int outline) {
  // The glyphs are drawn as geometry, so both variants are the same blank texture.
  static const Pixel16 blank[16 * 16] = {};
  create_texture(0, 16, 16, blank, 16);
  font_ready = 1;
}
