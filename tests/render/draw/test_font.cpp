// A stand-in font for the drawing tests while the built-in catalogue is not linked: every
// glyph is a box of ink in columns 2-11, rows 2-13; the cell sizes are the game's table.
#include "assets/builtin_assets.h"

#define BOX_ROWS \
  {0, 0, 0x3FF0, 0x3FF0, 0x3FF0, 0x3FF0, 0x3FF0, 0x3FF0, 0x3FF0, 0x3FF0, 0x3FF0, 0x3FF0, \
   0x3FF0, 0x3FF0, 0, 0}
#define BOX_4 BOX_ROWS, BOX_ROWS, BOX_ROWS, BOX_ROWS
#define BOX_16 BOX_4, BOX_4, BOX_4, BOX_4
#define BOX_32 BOX_16, BOX_16

const uint16_t font_glyphs[FONT_GLYPH_COUNT][FONT_GLYPH_ROWS] = {BOX_32, BOX_32, BOX_32, BOX_32,
                                                                 BOX_32, BOX_32, BOX_32};
const int32_t font_cell_sizes[8][2] = {{64, 64}, {32, 32}, {16, 24}, {12, 16},
                                       {16, 16}, {12, 24}, {15, 24}, {128, 192}};
