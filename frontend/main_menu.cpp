// The main menu screen: a modal loop of one pass per 20 ms frame.
#include "frontend/main_menu.h"

#include <SDL/SDL.h>

#include "core/events.h"
#include "render/renderer.h"

void run_main_menu() {
  for (;;) {
    clear_background(background_colour);
    flush_batch();
    poll_one_event();
    SDL_Delay(20);
    present_frame();
  }
}
