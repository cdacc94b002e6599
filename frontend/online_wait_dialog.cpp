// The online waiting dialog: one frame per call, polled under event_lock since a song is loaded.
#include "frontend/online_wait_dialog.h"

#include <SDL/SDL.h>

#include "core/events.h"
#include "render/renderer.h"

int online_wait_dialog(const char*) {
  clear_background(background_colour);
  flush_batch();
  poll_one_event_locked();
  SDL_Delay(20);
  present_frame();
  return 0;
}
