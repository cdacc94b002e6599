// Stepping front-end screens frame by frame in tests: a clean start of the controllers and the
// recording renderer, and one-frame taps of keys and buttons.
#pragma once
#include <cstdint>

#include "core/game_state.h"
#include "input/controller_reading.h"
#include "tests/input/scripted_input_source.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/default_settings.h"
#include "tests/support/key_symbols.h"

// Default settings, every key and button up, the controller words cleared and a new
// recording. With pads_bound, joystick 1 is open with button i bound to pad bit i.
inline void start_screen_test(bool pads_bound) {
  restore_default_settings();
  scripted_input_reset();
  poll_keyboard(KEYS_RESET);
  for (int p = 0; p < PLAYER_COUNT; ++p) pad_held[p] = pad_pressed[p] = 0;
  if (pads_bound) {
    for (int i = 0; i < PAD_BUTTON_BINDING_COUNT; ++i) settings.pad_button_bindings[0][i] = i;
    scripted_set_stick_open(0, true);
  }
  start_recording();
}

// Holds a key down for one frame of step, then releases it for one more.
template <typename Step>
void tap_key(int32_t symbol, Step step) {
  scripted_set_key(symbol, true);
  step();
  scripted_set_key(symbol, false);
  step();
}

// The same with a button of joystick 1.
template <typename Step>
void tap_button(int32_t button, Step step) {
  scripted_set_button(0, button, true);
  step();
  scripted_set_button(0, button, false);
  step();
}
