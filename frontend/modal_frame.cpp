// The end of every front-end frame.
#include "frontend/modal_frame.h"

#include <SDL/SDL.h>

#include "frontend/event_polling.h"
#include "input/controller_words.h"
#include "library/scan_progress.h"
#include "render/frame_script.h"
#include "render/renderer.h"

namespace {
// Paces the front end: a frame polls one event, waits, and only then shows what was drawn or keeps
// the old image.
constexpr uint32_t FRAME_MS = 20;
}  // namespace

void end_frame(EventPoll poll, FrameShown shown) {
  if (poll == EventPoll::LOCKED) {
    poll_one_event_locked();
  } else {
    poll_one_event();
  }
  SDL_Delay(FRAME_MS);
  if (shown == FrameShown::PRESENT) {
    present_frame();
  } else {
    frame_script_frame_kept();
  }
}

void scan_progress_frame(const char* text, int percent) {
  draw_scan_progress(text, percent);
  poll_one_event();
}

void clear_menu_presses() {
  // Only index 0, player 1, is cleared; the held words stay as they are, so a button still down
  // remains held.
  keys_pressed[0] = 0;
  pad_pressed[0] = 0;
}
