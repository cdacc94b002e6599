// Draws the scan's progress frames through the renderer and the text code.
#include "library/scan_progress.h"

#include <SDL/SDL.h>

#include <cstring>

#include "render/renderer.h"
#include "render/text.h"

namespace {
constexpr int PROGRESS_CHAR_WIDTH = 16;  // cell width of text size 2
constexpr int PERCENT_X = 296;
constexpr int FRAME_WAIT_MS = 20;
}  // namespace

void draw_scan_progress(const char* text, int percent) {
  set_depth_test(0);
  clear_background(0xFF000000);
  set_depth_test(0);
  set_smooth_shading(1);
  text_colour = 0xFFFFFFFF;
  text_size = 2;
  text_cursor_x = (VIRTUAL_WIDTH - PROGRESS_CHAR_WIDTH * static_cast<int>(std::strlen(text))) / 2;
  text_cursor_y = (VIRTUAL_HEIGHT - 32) / 2;
  text_printf("%s", text);
  text_cursor_x = PERCENT_X;
  text_cursor_y = (VIRTUAL_HEIGHT + 32) / 2;
  text_printf("%i%%", percent);
  present_frame();
  SDL_Delay(FRAME_WAIT_MS);
}
