// The text page: rows of pieces with heading colours, stepped up and down with hold repeat.
#include "frontend/text_page.h"

#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_words.h"
#include "render/text.h"

namespace {

constexpr Colour32 PAGE_BACKGROUND = 0xFF602000;
constexpr int TEXT_PAGE_TOP = 80;
constexpr int TEXT_ROW_HEIGHT = 16;
constexpr int TEXT_PAGE_SIZE = 3;  // 12 x 16 cells
constexpr int32_t HOLD_FIRST_FRAMES = 25;
constexpr int32_t HOLD_NEXT_FRAMES = 5;
constexpr int32_t ROW_OF_NEXT_PAGE = 2;

bool ends_piece(unsigned char c) { return c < 32 && c != '\t'; }

// Lays out and draws the rows from the view start; records the rows begun and the next page.
void lay_out_page(TextPage& page) {
  text_size = TEXT_PAGE_SIZE;
  text_background = 0;
  text_colour = TEXT_PAGE_COLOUR;
  text_clip_right = TEXT_PIECE_CHARS * 12;  // a continued cut row stays hidden
  int32_t pos = page.view_start;
  int32_t row = 0;
  page.rows_laid_out = 0;
  page.next_page = page.view_start;
  text_cursor_x = 0;
  text_cursor_y = TEXT_PAGE_TOP;
  while (row < TEXT_PAGE_ROWS && pos < page.length) {
    page.rows_laid_out = row + 1;
    if (row == ROW_OF_NEXT_PAGE) page.next_page = pos;
    char piece[TEXT_PIECE_CHARS + 1];
    int n = 0;
    bool heading_ends = false;
    while (pos < page.length && n < TEXT_PIECE_CHARS) {
      const unsigned char c = static_cast<unsigned char>(page.text[pos]);
      if (ends_piece(c)) break;
      ++pos;
      if (c == '[') {
        text_colour = TEXT_HEADING_COLOUR;
      } else if (c == ']') {
        heading_ends = true;
      } else {
        piece[n++] = static_cast<char>(c);
      }
    }
    piece[n] = '\0';
    if (n > 0) text_printf("%s", piece);
    if (heading_ends) text_colour = TEXT_PAGE_COLOUR;
    if (pos >= page.length) break;
    if (page.text[pos++] == '\n') {
      ++row;
      text_cursor_x = 0;
      text_cursor_y = TEXT_PAGE_TOP + TEXT_ROW_HEIGHT * row;
    }
  }
  text_clip_right = VIRTUAL_WIDTH;
  text_size = 2;
}

void step_down(TextPage& page) {
  if (page.rows_laid_out == TEXT_PAGE_ROWS) page.view_start = page.next_page;
}

// Back to just after the third line feed at or before the view start, or to the top.
void step_up(TextPage& page) {
  int found = 0;
  for (int32_t p = page.view_start < page.length ? page.view_start : page.length - 1; p >= 0; --p) {
    if (page.text[p] == '\n' && ++found == 3) {
      page.view_start = p + 1;
      return;
    }
  }
  page.view_start = 0;
}

// Up and Down of one device: a press steps at once, a held button every few frames.
void move_view(TextPage& page, int32_t* hold, bool up_pressed, bool up_held, bool down_pressed,
               bool down_held) {
  if (down_pressed || (down_held && *hold == 0)) {
    *hold = down_pressed ? HOLD_FIRST_FRAMES : HOLD_NEXT_FRAMES;
    step_down(page);
  }
  if (up_pressed || (up_held && *hold == 0)) {
    *hold = up_pressed ? HOLD_FIRST_FRAMES : HOLD_NEXT_FRAMES;
    step_up(page);
  }
  if (*hold != 0) --*hold;
}

}  // namespace

int32_t text_page_frame(TextPage& page) {
  clear_background(PAGE_BACKGROUND);
  draw_hint_bar("Return", "Exit");
  lay_out_page(page);

  poll_keyboard(KEYS_MENU);
  const uint32_t keys = keys_pressed[0];
  const uint32_t keys_down = keys_held[0];
  move_view(page, &page.keys_hold, keys & MENU_UP, keys_down & MENU_UP, keys & MENU_DOWN,
            keys_down & MENU_DOWN);
  if (keys & (KEYS_CONFIRM | MENU_BACK | MENU_ESC)) return 1;

  poll_pads(PADS_MENU);
  const uint32_t pads = pad_pressed[0];
  const uint32_t pads_down = pad_held[0];
  move_view(page, &page.pads_hold, pads & PAD_PICK_UP, pads_down & PAD_PICK_UP,
            pads & PAD_PICK_DOWN, pads_down & PAD_PICK_DOWN);
  return (pads & PAD_GO_BACK) ? 1 : 0;
}

void show_text_page(const char* text, int32_t length) {
  TextPage page;
  page.text = text;
  page.length = length > 0 ? length : 0;
  while (text_page_frame(page) == 0) end_frame();
}
