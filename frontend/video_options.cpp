// The video options screen: mode rows that re-open the window, gamma with hold repeat, and the
// window size.
#include "frontend/video_options.h"

#include "core/game_state.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "frontend/window_size.h"
#include "input/controller_words.h"
#include "library/options_file.h"
#include "render/images.h"
#include "render/text.h"

namespace {

// The index is the value stored in settings.video_flags: bit 0 selects the width of 720 and bit 1
// full screen, so the order must stay.
const char* const MODE_ROWS[4] = {"Window 640x480", "Window 720x480", "Full 640x480",
                                  "Full 720x480"};
const char* const SIZE_NAMES[WINDOW_SIZE_MAX_SCALE + 1] = {"Desktop", "1x", "2x", "3x"};

// Counts the polls on which any of bits is held; past HOLD_REPEAT_AFTER the held bits are
// reported as newly pressed again.
void repeat_when_held(int32_t* polls, uint32_t held, uint32_t bits, SharedWord* pressed) {
  if ((held & bits) == 0) {
    *polls = 0;
    return;
  }
  // After a report the count restarts at 45, so six more polls bring it to 51 and the next report.
  if (++*polls > HOLD_REPEAT_AFTER) {
    *polls = HOLD_REPEAT_RESTART;
    // ORed in so that the poll's other presses stay; act then handles a repeat just like a fresh
    // press, on the other rows as well as on gamma.
    pressed->store(pressed->load() | (held & bits));
  }
}

// The clamped value is both applied and stored, because set_video_mode reads settings.gamma again
// when the window is reopened. A step up from 3.99 gives 4.0.
void change_gamma(float step) {
  float gamma = settings.gamma + step;
  if (gamma > GAMMA_MAX) gamma = GAMMA_MAX;
  if (gamma < GAMMA_MIN) gamma = GAMMA_MIN;
  settings.gamma = gamma;
  set_gamma(gamma);
}

void draw_video_options(const VideoOptions& screen) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  if (screen.row == VIDEO_GAMMA_ROW) {
    draw_hint_bar("Increase", "Decrease");
  } else {
    draw_hint_bar("Enter", nullptr);
  }
  for (int32_t row = 0; row < VIDEO_ROWS; ++row) {
    text_colour = row == screen.row ? MENU_SELECTED_COLOUR : MENU_TEXT_COLOUR;
    text_cursor_x = 80;
    text_cursor_y = 128 + 32 * row;
    if (row < 4) {
      text_printf("%s", MODE_ROWS[row]);
    } else if (row == VIDEO_GAMMA_ROW) {
      text_printf("Gamma Correction: %2.2f", static_cast<double>(settings.gamma));
    } else if (row == VIDEO_SIZE_ROW) {
      const int32_t size = window_size_now >= 0 && window_size_now <= WINDOW_SIZE_MAX_SCALE ? window_size_now : 1;
      text_printf("Window Size: %s", SIZE_NAMES[size]);
    } else {
      text_printf("Exit");
    }
  }
}

// The moves and actions of one input device's pressed word, in the convention's bits.
VideoStep act(VideoOptions& screen, bool up, bool down, bool confirm, bool escape, bool back) {
  if (up) screen.row = (screen.row + VIDEO_ROWS - 1) % VIDEO_ROWS;
  if (down) screen.row = (screen.row + 1) % VIDEO_ROWS;
  if (confirm) {
    if (screen.row == VIDEO_EXIT_ROW) return VideoStep::LEAVE;
    if (screen.row == VIDEO_SIZE_ROW) return VideoStep::NEXT_SIZE;
    if (screen.row != VIDEO_GAMMA_ROW) return VideoStep::APPLY_MODE;
    // Falls through, so an escape or back in the same poll still counts: confirm and back together
    // at 4.0 end at 3.975.
    change_gamma(GAMMA_STEP);
  }
  if (escape) return VideoStep::LEAVE;
  if (back) {
    // On the gamma row back lowers the value instead of leaving. Escape leaves from there, but the
    // pads pass false for it and must move off the row first.
    if (screen.row != VIDEO_GAMMA_ROW) return VideoStep::LEAVE;
    change_gamma(-GAMMA_STEP);
  }
  return VideoStep::STAY;
}

void apply_video_mode(int32_t mode) {
  // Stored first, since reopening reads the width and the full-screen bit from it.
  settings.video_flags = mode;
  reopen_window_in_menus();
}

void apply_next_window_size() {
  const ScreenSize desktop = desktop_size();
  window_size_now = next_window_size(window_size_now, desktop.width, desktop.height,
                                     window_width(settings.video_flags));
  more_settings.window_size = window_size_now;
  reopen_window_in_menus();
}

}  // namespace

// On a 1920x1080 desktop with a game 640 wide, 3x would need 1440 lines, so the largest scale is 2
// and the cycle runs 1x, 2x, Desktop, 1x. A size above the largest also moves on to Desktop, or to
// 1x if the desktop cannot hold the game.
int32_t next_window_size(int32_t size, int desktop_width, int desktop_height, int game_width) {
  const ScreenSize desktop{desktop_width, desktop_height};
  const int32_t largest = largest_fitting_scale(desktop, game_width);
  if (size >= 1 && size < largest) return size + 1;
  if (size >= 1 && desktop_holds_game(desktop, game_width)) return WINDOW_SIZE_DESKTOP;
  return 1;
}

void reopen_window_in_menus() {
  set_video_mode();
  // set_video_mode shuts a running renderer down and starts it again, so the textures are built
  // after it.
  build_frontend_textures(1);
  clear_background(0xFF000000);
  reset_text_state();
  set_depth_test(0);
  clear_menu_presses();
}

VideoStep video_options_frame(VideoOptions& screen) {
  draw_video_options(screen);

  poll_keyboard(KEYS_MENU);
  // The repeats must be added before the pressed word is copied into keys below.
  repeat_when_held(&screen.keys_confirm_polls, keys_held[0], KEYS_CONFIRM, &keys_pressed[0]);
  repeat_when_held(&screen.keys_back_polls, keys_held[0], KEYS_GO_BACK, &keys_pressed[0]);
  const uint32_t keys = keys_pressed[0];
  VideoStep step = act(screen, keys & MENU_UP, keys & MENU_DOWN, keys & KEYS_CONFIRM,
                       keys & MENU_ESC, keys & MENU_BACK);
  if (step != VideoStep::STAY) return step;

  poll_pads(PADS_MENU);
  repeat_when_held(&screen.pads_confirm_polls, pad_held[0], PAD_CONFIRM, &pad_pressed[0]);
  repeat_when_held(&screen.pads_back_polls, pad_held[0], PAD_GO_BACK, &pad_pressed[0]);
  const uint32_t pads = pad_pressed[0];
  return act(screen, pads & PAD_PICK_UP, pads & PAD_PICK_DOWN, pads & PAD_CONFIRM, false,
             pads & PAD_GO_BACK);
}

int32_t video_options() {
  VideoOptions screen;
  // The mask keeps the starting row among the four modes, on the one in force.
  screen.row = settings.video_flags & 3;
  for (;;) {
    const VideoStep step = video_options_frame(screen);
    if (step == VideoStep::LEAVE) {
      clear_menu_presses();
      return 1;
    }
    if (step == VideoStep::APPLY_MODE) {
      apply_video_mode(screen.row);
      return 0;
    }
    if (step == VideoStep::NEXT_SIZE) {
      apply_next_window_size();
      // Skips end_frame, so the screen is first drawn again into the new window, with the same row
      // highlighted.
      continue;
    }
    end_frame();
  }
}
