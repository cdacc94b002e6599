// One-line notices of the front end, on the panel and on standard output.
#include "frontend/notice.h"

#include <cstdio>
#include <cstring>

#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "render/text.h"

namespace {

// Shows a single line until a press or a time limit. show_notice prints the text once, then
// alternates notice_frame, which draws and polls, with end_frame, which waits and presents.
// no_songs_text only composes a line for it.
constexpr int NOTICE_LINE_CHARS = VIRTUAL_WIDTH / 16;  // characters of the menu size on a line
constexpr const char* NO_SONGS_PREFIX = "No songs found in ";
constexpr const char* CUT_MARK = "...";

}  // namespace

bool notice_frame(const char* text) {
  draw_panel();
  draw_hint_bar("Continue", nullptr);
  text_size = 2;
  text_background = 0;
  text_colour = MENU_NOTICE_COLOUR;
  text_centred = 1;
  text_cursor_x = 0;
  text_cursor_y = NOTICE_Y;
  text_printf("%s", text);
  text_centred = 0;
  poll_keyboard(KEYS_MENU);
  const bool key = keys_pressed[0].load() != 0;
  poll_pads(PADS_MENU);
  return key || pad_pressed[0].load() != 0;
}

void show_notice(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
  for (int32_t frame = 0; frame < NOTICE_FRAMES; ++frame) {
    const bool pressed = notice_frame(text);
    end_frame();
    // Tested after end_frame, so the frame that saw the press is still presented.
    if (pressed) break;
  }
  clear_menu_presses();
}

void no_songs_text(const char* folder, char (&out)[NOTICE_TEXT_SIZE]) {
  // Counted in characters as drawn: bytes 0x80..0xBF continue a UTF-8 character.
  auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  const int room = NOTICE_LINE_CHARS - static_cast<int>(std::strlen(NO_SONGS_PREFIX));
  int characters = 0;
  for (const char* c = folder; *c; ++c) characters += starts_character(*c);
  const char* shown = folder;
  const char* mark = "";
  if (characters > room) {
    mark = CUT_MARK;
    // The mark takes its room out of the path. With room for 22 characters, a folder of 30 drops
    // 30 - (22 - 3) = 11 and keeps its last 19.
    for (int drop = characters - (room - static_cast<int>(std::strlen(CUT_MARK))); drop > 0;) {
      ++shown;
      // Counting only at a first byte makes the cut land on a whole character.
      if (starts_character(*shown)) --drop;
    }
  }
  std::snprintf(out, sizeof out, "%s%s%s", NO_SONGS_PREFIX, mark, shown);
}
