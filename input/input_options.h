// The input options screen: each player's hand, input device and the way to define it.
#pragma once
#include <cstdint>

constexpr int32_t INPUT_OPTION_ROWS = 7;
constexpr int32_t INPUT_OPTIONS_EXIT_ROW = 6;
constexpr int32_t INPUT_DEVICE_COUNT = 5;  // settings.input_device values 0..4

struct InputOptions {
  int32_t row = 0;  // highlighted row
};

// What a frame asks its loop to do: leave, or run one of the definition screens.
struct InputOptionsStep {
  bool leave = false;
  int32_t define_keyboard = 0;  // player 1 or 2, 0 for none
  int32_t define_joystick = 0;  // joystick 1 or 2, 0 for none
};

// The device after `device` in the confirm cycle 0..4; a value outside it starts again at 0.
int32_t next_input_device(int32_t device);

// The joystick (1 or 2) that player 1 or 2 reads with device: its own for 0 and 1, the other
// for 3 and 4; 0 for the keyboard or a device outside 0..4.
int32_t device_joystick(int32_t player, int32_t device);

// One frame without its end: draw, both polls, the moves and the rows' changes to the settings.
InputOptionsStep input_options_frame(InputOptions& screen);

// Reached from the main menu's "Input Options"; returns when left. The changes are saved when
// the main menu is next left.
void input_options();
