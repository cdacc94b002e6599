// The shared rows and event draining of the two definition screens.
#include "input/definition_screen.h"

#include "input/controller_reading.h"
#include "render/text.h"

namespace {

// Green, red, yellow, blue and orange behind the fret labels.
constexpr Colour32 FRET_COLOURS[DEFINITION_FRETS] = {0xFF00B000, 0xFF0000B0, 0xFF00B0B0,
                                                      0xFFB07000, 0xFF0070B0};

}  // namespace

void drain_key_events() {
  for (int32_t i = 0; i < KEY_EVENT_DRAIN; ++i) poll_keyboard(KEYS_NEXT_DOWN);
}

void draw_definition_label(int32_t item, const char* label) {
  text_size = 2;
  text_centred = 0;
  text_colour = 0xFFFFFFFF;
  text_background = item >= 0 && item < DEFINITION_FRETS ? FRET_COLOURS[item] : 0;
  text_cursor_x = 80;
  text_cursor_y = 104 + 32 * item;
  text_printf("%s", label);
  text_background = 0;
}
