// The text page viewer behind "Greets" and "License Agreement".
#pragma once
#include <cstdint>

#include "render/renderer.h"

constexpr int32_t TEXT_PAGE_ROWS = 20;
constexpr int32_t TEXT_PIECE_CHARS = 53;  // a row is cut after this many characters
constexpr Colour32 TEXT_PAGE_COLOUR = 0xFFF0F0F0;
constexpr Colour32 TEXT_HEADING_COLOUR = 0xFF00F0F0;  // between "[" and "]"

struct TextPage {
  const char* text = nullptr;  // 8-bit text, CR LF or LF line ends, not zero-terminated
  int32_t length = 0;
  int32_t view_start = 0;      // character position of the first row
  int32_t keys_hold = 0;       // frames until a held Up or Down steps again
  int32_t pads_hold = 0;
  // From the last layout: rows begun (up to 20), and where the view starts one step down.
  int32_t rows_laid_out = 0;
  int32_t next_page = 0;
};

// One frame without its end: lays out and draws up to 20 rows from the view start, then both
// polls move the view or leave. Returns 1 when the page is left, else 0.
int32_t text_page_frame(TextPage& page);

// The page's loop over length characters of text.
void show_text_page(const char* text, int32_t length);
