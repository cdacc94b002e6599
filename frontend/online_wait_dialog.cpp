// The online waiting dialog: one frame per call, polled under event_lock since a song is loaded.
#include "frontend/online_wait_dialog.h"

#include "frontend/modal_frame.h"
#include "render/renderer.h"

int online_wait_dialog(const char*) {
  clear_background(background_colour);
  flush_batch();
  end_frame(EventPoll::LOCKED);
  return 0;
}
