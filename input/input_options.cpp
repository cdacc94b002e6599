// The input options screen: seven rows over both players' hands and devices.
#include "input/input_options.h"

#include "core/game_state.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_words.h"
#include "input/joystick_definition.h"
#include "input/keyboard_definition.h"
#include "render/text.h"

namespace {

// Each player sees the devices from his own side: "1" is his own joystick.
const char* const DEVICE_NAMES[PLAYER_COUNT][INPUT_DEVICE_COUNT] = {
    {"Guitar 1", "Pad 1", "Keyboard", "Guitar 2", "Pad 2"},
    {"Guitar 2", "Pad 2", "Keyboard", "Guitar 1", "Pad 1"}};
// Rows 0 to 2 sit under the Player 1 heading at y 112, rows 3 to 5 under the Player 2 heading at
// 232, and row 6 is Exit. The row order must match the division by ROWS_PER_PLAYER below.
constexpr int ROW_Y[INPUT_OPTION_ROWS] = {144, 172, 200, 264, 292, 320, 348};
constexpr int32_t ROWS_PER_PLAYER = 3;  // hand, device, define
constexpr int32_t OWN_PAD = 1;
constexpr int32_t OTHER_GUITAR = 3;

// Null for a device outside 0..4, which leaves that player's device and define rows blank. player
// must be 1 or 2, since it indexes the table directly.
const char* device_name(int32_t player, int32_t device) {
  return device >= 0 && device < INPUT_DEVICE_COUNT ? DEVICE_NAMES[player - 1][device] : nullptr;
}

void draw_row(int32_t row) {
  // Row 4 gives 4 / 3 + 1 = player 2 and 4 % 3 = 1, his device row. The exit row would give player
  // 3, so callers handle it first.
  const int32_t player = row / ROWS_PER_PLAYER + 1;
  const int32_t device = settings.input_device[player - 1];
  const char* name = device_name(player, device);
  switch (row % ROWS_PER_PLAYER) {
    case 0:
      text_printf("%s", settings.left_handed[player - 1] ? "To right-handed player"
                                                       : "To left-handed player");
      break;
    case 1:
      if (name) text_printf("Current Input: %s", name);
      break;
    default:
      if (name) text_printf("Define %s", name);
      break;
  }
}

void draw_input_options(const InputOptions& screen) {
  draw_panel();
  draw_hint_bar("Enter", nullptr);
  text_colour = MENU_NOTICE_COLOUR;
  text_cursor_x = 64;
  text_cursor_y = 112;
  text_printf("Player 1:");
  text_cursor_x = 64;
  text_cursor_y = 232;
  text_printf("Player 2:");
  for (int32_t row = 0; row < INPUT_OPTION_ROWS; ++row) {
    text_colour = row == screen.row ? MENU_SELECTED_COLOUR : MENU_TEXT_COLOUR;
    text_cursor_x = 80;
    text_cursor_y = ROW_Y[row];
    if (row == INPUT_OPTIONS_EXIT_ROW) {
      text_printf("Exit");
    } else {
      draw_row(row);
    }
  }
}

// Hand and device changes go straight into settings; leaving and the definition screens are only
// requested through the returned step, and input_options carries them out.
InputOptionsStep confirm_row(int32_t row) {
  InputOptionsStep step;
  if (row == INPUT_OPTIONS_EXIT_ROW) {
    step.leave = true;
    return step;
  }
  const int32_t player = row / ROWS_PER_PLAYER + 1;
  int32_t& device = settings.input_device[player - 1];
  switch (row % ROWS_PER_PLAYER) {
    case 0: settings.left_handed[player - 1] = settings.left_handed[player - 1] ? 0 : 1; break;
    case 1: device = next_input_device(device); break;
    default:
      if (device == INPUT_KEYBOARD) {
        step.define_keyboard = player;
      } else {
        // Stays 0 for a device outside 0..4, so confirming such a row starts nothing.
        step.define_joystick = device_joystick(player, device);
      }
      break;
  }
  return step;
}

// One device's part of a frame.
InputOptionsStep act(InputOptions& screen, bool up, bool down, bool confirm, bool back) {
  // Adding the row count less one avoids a negative remainder: from row 0, (0 + 6) % 7 is 6, the
  // exit row.
  if (up) screen.row = (screen.row + INPUT_OPTION_ROWS - 1) % INPUT_OPTION_ROWS;
  if (down) screen.row = (screen.row + 1) % INPUT_OPTION_ROWS;
  InputOptionsStep step;
  // Confirm acts on the row reached by this frame's move, not on the one that was drawn
  // highlighted.
  if (confirm) step = confirm_row(screen.row);
  if (back) step.leave = true;
  return step;
}

bool acts(const InputOptionsStep& step) {
  return step.leave || step.define_keyboard != 0 || step.define_joystick != 0;
}

}  // namespace

// Device 3 gives 4; device 4 fails the bound and wraps to 0, as a negative value does.
int32_t next_input_device(int32_t device) {
  return device >= 0 && device < INPUT_DEVICE_COUNT - 1 ? device + 1 : 0;
}

int32_t device_joystick(int32_t player, int32_t device) {
  if (player != 1 && player != 2) return 0;
  if (device >= 0 && device <= OWN_PAD) return player;
  // 3 - player swaps 1 and 2, so player 2 with device 3 gets joystick 1.
  if (device >= OTHER_GUITAR && device < INPUT_DEVICE_COUNT) return 3 - player;
  return 0;
}

InputOptionsStep input_options_frame(InputOptions& screen) {
  draw_input_options(screen);
  poll_keyboard(KEYS_MENU);
  const uint32_t keys = keys_pressed[0];
  const InputOptionsStep step =
      act(screen, keys & MENU_UP, keys & MENU_DOWN, keys & KEYS_CONFIRM, keys & MENU_BACK);
  // A request from the keyboard ends the frame before the pads are read, so a pad cannot move the
  // row or replace the request. Moves and setting changes are not requests, and the pads may still
  // act after them.
  if (acts(step)) return step;
  poll_pads(PADS_MENU);
  const uint32_t pads = pad_pressed[0];
  return act(screen, pads & PAD_PICK_UP, pads & PAD_PICK_DOWN, pads & PAD_CONFIRM,
             pads & PAD_GO_BACK);
}

void input_options() {
  InputOptions screen;
  for (;;) {
    const InputOptionsStep step = input_options_frame(screen);
    // Leave is tested first, so when confirm and back arrive together no definition screen is
    // opened.
    if (step.leave) return;
    if (step.define_keyboard != 0 || step.define_joystick != 0) {
      if (step.define_keyboard != 0) define_keyboard(step.define_keyboard);
      if (step.define_joystick != 0) define_joystick(step.define_joystick);
      clear_menu_presses();
      continue;  // this frame was drawn before the definition screen ran: draw a fresh one
    }
    end_frame();
  }
}
