// Opening and closing the two joysticks.
#include "input/joysticks.h"

#include <SDL/SDL.h>
#include <cstdio>

#include "core/game_state.h"

// Opens up to two joysticks into shared handles and closes them again. Without a joystick player 1
// is set to the keyboard, and closed handles become null, so closing twice is harmless.
int32_t joystick_count = 0;
_SDL_Joystick* joysticks[2] = {nullptr, nullptr};

void open_joysticks() {
  joystick_count = SDL_NumJoysticks();
  std::printf("n_sticks %i\n", joystick_count);
  for (int i = 0; i < 2; ++i)
    if (joystick_count > i) joysticks[i] = SDL_JoystickOpen(i);
  if (joystick_count <= 0) settings.input_device[0] = INPUT_KEYBOARD;
  SDL_JoystickEventState(SDL_ENABLE);
}

void close_joysticks() {
  for (_SDL_Joystick*& j : joysticks) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
}
