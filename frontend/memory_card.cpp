// The memory card frames: reading the save files again and writing them, with their notices.
#include "frontend/memory_card.h"

#include <SDL/SDL.h>

#include "core/game_state.h"
#include "frontend/event_polling.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "library/save_files.h"
#include "render/text.h"

namespace {

// Puts a message on screen before the program goes into the save files, because the load and the
// save run inside one call with no frame drawn meanwhile.
void draw_notice(const char* text) {
  text_size = 2;
  text_background = 0;
  text_centred = 0;
  text_colour = MENU_NOTICE_COLOUR;
  text_cursor_x = 272;
  text_cursor_y = 0;
  text_printf("%s", text);
}

}  // namespace

void read_memory_card_if_missing() {
  if ((session.save_data_missing.load() & SAVE_DATA_MISSING) == 0) return;
  draw_panel();
  draw_notice("Reading the Memory Card");
  end_frame();
  load_settings_and_scores();
}

int write_memory_card(uint32_t error_ms) {
  draw_panel();
  draw_notice("Writing the Memory Card");
  // Presented directly, not through end_frame, so no event is polled and no 20 ms pass before the
  // save.
  present_frame();
  const int result = save_all();
  if (result == 0) return 0;
  clear_background(0xFF000000);
  text_size = 2;
  text_colour = 0xFFFFFFFF;
  text_cursor_x = 16;
  text_cursor_y = 16;
  text_printf("MEMORY CARD: ERROR SAVING SONG DATAS");
  // Events are polled once here; the delay below then blocks for all of error_ms.
  poll_one_event();
  present_frame();
  SDL_Delay(error_ms);
  return result;
}
