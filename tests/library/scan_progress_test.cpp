// The scan's progress frame, drawn into recording stand-ins for the renderer and the text code.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "library/scan_progress.h"
#include "render/renderer.h"
#include "render/text.h"

// The log and the definitions below stay outside the unnamed namespace, because draw_scan_progress
// has to link against the functions and text variables.
std::vector<std::string> drawn;

int text_cursor_x = 0;
int text_cursor_y = 0;
Colour32 text_colour = 0;
int text_size = 0;

// The cursor, size and colour are recorded at the moment of the call, so setting them too late or
// leaving them stale changes the logged line.
void text_printf(const char* format, ...) {
  char text[TEXT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char line[TEXT_BUFFER_SIZE + 64];
  std::snprintf(line, sizeof line, "text %d,%d size %d colour %08X: %s", text_cursor_x, text_cursor_y, text_size,
                text_colour, text);
  drawn.push_back(line);
}
void set_depth_test(int on) { drawn.push_back("depth " + std::to_string(on)); }
void set_smooth_shading(int on) { drawn.push_back("smooth " + std::to_string(on)); }
void clear_background(Colour32 colour) {
  char line[32];
  std::snprintf(line, sizeof line, "clear %08X", colour);
  drawn.push_back(line);
}
void present_frame() { drawn.push_back("present"); }

namespace {

TEST(ScanProgress, OneFrame) {
  struct Case {
    const char* text;
    int percent;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"Reading from Disk...", 0,
       {"depth 0", "clear FF000000", "depth 0", "smooth 1",
        "text 160,224 size 2 colour FFFFFFFF: Reading from Disk...",
        "text 296,256 size 2 colour FFFFFFFF: 0%", "present"}},
      {"ab", 75,
       {"depth 0", "clear FF000000", "depth 0", "smooth 1", "text 304,224 size 2 colour FFFFFFFF: ab",
        "text 296,256 size 2 colour FFFFFFFF: 75%", "present"}},
  };
  for (const Case& c : cases) {
    drawn.clear();
    // Starting from a different size and colour shows that the frame sets its own.
    text_size = 1;
    text_colour = 0xFF0000FF;
    // The label is centred on x 320 at 8 units per character for half its width: 20 characters
    // start at 160, two at 304. The percentage stays at 296 whatever its length.
    draw_scan_progress(c.text, c.percent);
    EXPECT_EQ(drawn, c.want);
  }
}

}  // namespace
