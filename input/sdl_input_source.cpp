// The controllers through SDL 1.2: the two joystick handles, the key-state array and key events.
#include "input/input_source.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/events.h"
#include "core/game_state.h"
#include "frontend/event_polling.h"

// Answers questions about keys and joysticks from SDL 1.2. open_joysticks fills the two handles
// that the stick functions read and close_joysticks empties them; without an open handle those
// functions answer 0. Button, hat and axis numbers are checked against the device's own counts
// before SDL is asked. Key state comes from SDL's array, key events from the shared event record
// after poll_one_event.
int32_t joystick_count = 0;

namespace {
SDL_Joystick* joysticks[2] = {nullptr, nullptr};  // SDL indices 0 and 1, null when absent

SDL_Joystick* stick(int32_t index) { return index == 0 || index == 1 ? joysticks[index] : nullptr; }
}  // namespace

void open_joysticks() {
  joystick_count = SDL_NumJoysticks();
  std::printf("n_sticks %i\n", joystick_count);
  // With one joystick only index 0 is opened. A failed open gives null too, so it reads as absent.
  for (int i = 0; i < 2; ++i)
    if (joystick_count > i) joysticks[i] = SDL_JoystickOpen(i);
  if (joystick_count <= 0) settings.input_device[0] = INPUT_KEYBOARD;
  // With joystick events enabled, SDL refreshes the sticks while it handles events, so the reads
  // below need no SDL_JoystickUpdate.
  SDL_JoystickEventState(SDL_ENABLE);
}

void close_joysticks() {
  // Taken by reference so that the null reaches the array; a second call then closes nothing.
  for (SDL_Joystick*& j : joysticks) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
  }
}

const uint8_t* source_key_state(int32_t* count) {
  int n = 0;
  const uint8_t* keys = SDL_GetKeyState(&n);
  *count = keys ? n : 0;
  // The array must reach past SDLK_RETURN before that entry is read. Unless Alt and Return are
  // both down, SDL's own array is returned.
  if (!keys || n <= SDLK_RETURN || !keys[SDLK_RETURN] || (SDL_GetModState() & KMOD_ALT) == 0) return keys;
  // Alt+Return switches between window and full screen; the game does not see that Return.
  static std::vector<uint8_t> without_return;
  // The zero goes into a copy, as SDL owns the original. The copy is static because the caller
  // keeps a pointer to it; the next such call overwrites it.
  without_return.assign(keys, keys + n);
  without_return[SDLK_RETURN] = 0;
  return without_return.data();
}

int32_t source_stick_open(int32_t index) { return stick(index) != nullptr; }

int32_t source_stick_button(int32_t index, int32_t button) {
  SDL_Joystick* j = stick(index);
  return j && button >= 0 && button < SDL_JoystickNumButtons(j) ? SDL_JoystickGetButton(j, button) : 0;
}

int32_t source_stick_hat(int32_t index, int32_t hat) {
  SDL_Joystick* j = stick(index);
  // Zero is also SDL's centred position, so an absent hat looks like one at rest.
  return j && hat >= 0 && hat < SDL_JoystickNumHats(j) ? SDL_JoystickGetHat(j, hat) : 0;
}

int32_t source_stick_axis(int32_t index, int32_t axis) {
  SDL_Joystick* j = stick(index);
  return j && axis >= 0 && axis < SDL_JoystickNumAxes(j) ? SDL_JoystickGetAxis(j, axis) : 0;
}

int32_t source_stick_buttons(int32_t index) {
  SDL_Joystick* j = stick(index);
  return j ? SDL_JoystickNumButtons(j) : 0;
}

int32_t source_stick_hats(int32_t index) {
  SDL_Joystick* j = stick(index);
  return j ? SDL_JoystickNumHats(j) : 0;
}

int32_t source_stick_axes(int32_t index) {
  SDL_Joystick* j = stick(index);
  return j ? SDL_JoystickNumAxes(j) : 0;
}

const char* source_key_name(int32_t symbol) {
  if (symbol <= SDLK_UNKNOWN || symbol >= SDLK_LAST) return nullptr;
  const char* name = SDL_GetKeyName(static_cast<SDLKey>(symbol));
  // SDL names keys it does not know "unknown key"; null instead lets key_name_shown print the
  // number.
  return name && std::strcmp(name, "unknown key") != 0 ? name : nullptr;
}

int32_t source_next_key_event(int32_t* symbol) {
  poll_one_event();
  const SDL_Event& event = shared_event_record();
  // After an event of another kind *symbol is left unset.
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return SOURCE_NO_KEY_EVENT;
  *symbol = event.key.keysym.sym;
  return event.type == SDL_KEYDOWN ? SOURCE_KEY_DOWN : SOURCE_KEY_UP;
}
