// Text in the built-in bitmap font, drawn as coloured trapezoids through the renderer contract.
#pragma once
#include <cstdint>

#include "render/renderer.h"

constexpr int TEXT_BUFFER_SIZE = 2048;  // text_printf keeps at most 2047 characters
constexpr int TEXT_DEPTH = 32767;       // vertex depth of all text
constexpr int FONT_CELL_SIZE_COUNT = 8;

// The text state; main thread only. Screens set the fields directly before text_printf.
extern int text_cursor_x;       // where the next text_printf starts, then where it ended
extern int text_cursor_y;
extern Colour32 text_colour;    // default 0xFFFFFFFF
extern int text_size;           // index into the cell size table, default 2
extern Colour32 text_background;  // non-zero: each drawn cell is filled with it first
extern int text_centred;        // 1: the text is centred on the 640-wide screen
extern int font_ready;          // 1 once build_font_texture has run
extern int text_clip_right;     // cells starting at or right of this x are not drawn

// Cursor at (0, 0), white, no background, size 2: the state every screen and frame starts from.
void reset_text_state();

// Formats (at most 2047 characters), binds slot 0 and draws at the cursor in the current
// size and colour, moving the cursor to the end.
void text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lays out and draws text with the given cell; leaves the cursor after the last character.
// Valid UTF-8 is drawn as its Latin-1 letters, other characters as "?" (text_for_drawing).
void text_draw(int x, int y, int depth, Colour32 colour, const char* text, int cell_width,
               int cell_height);
// One character of the built-in font; codes 32 and below (and above 255) draw nothing.
void draw_glyph(int code, Colour32 colour, int x, int y, int cell_width, int cell_height,
                int depth);
// One 16 x 16 glyph bitmap (row 0 first, bit 15 = leftmost column) as trapezoid runs.
void draw_glyph_rows(const uint16_t rows[16], Colour32 colour, int x, int y, int cell_width,
                     int cell_height, int depth);
// Slot 0 as a 16 x 16 transparent 16-bit texture (text never samples it); sets font_ready.
void build_font_texture(int outline);
