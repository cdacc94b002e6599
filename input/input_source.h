// What controller reading asks of the machine. The programs link the SDL implementation
// (sdl_input_source.cpp, with the joystick handles); tests link a scripted one instead.
#pragma once
#include <cstdint>

extern int32_t joystick_count;  // from SDL_NumJoysticks at start-up; main thread only

// Opens joysticks 0 and 1 ("n_sticks %i"), forces player 1 to the keyboard when there is none.
void open_joysticks();
void close_joysticks();

// The key-state array and its entry count, or null when there is none.
const uint8_t* source_key_state(int32_t* count);
// Joystick 0 or 1: 1 when it is open. The readers return 0 for a joystick that is not.
int32_t source_stick_open(int32_t stick);
int32_t source_stick_button(int32_t stick, int32_t button);  // 1 down
int32_t source_stick_hat(int32_t stick, int32_t hat);        // SDL_HAT_* bits (1 up, 4 down)
int32_t source_stick_axis(int32_t stick, int32_t axis);      // -32768..32767
// How many buttons, hats and axes joystick 0 or 1 has; 0 for one that is not open.
int32_t source_stick_buttons(int32_t stick);
int32_t source_stick_hats(int32_t stick);
int32_t source_stick_axes(int32_t stick);

// The name the machine gives a key symbol (SDL_GetKeyName: "f1", "return", "up"), or null
// for a symbol it has no name for.
const char* source_key_name(int32_t symbol);

constexpr int32_t SOURCE_NO_KEY_EVENT = 0;
constexpr int32_t SOURCE_KEY_DOWN = 1;
constexpr int32_t SOURCE_KEY_UP = 2;
// Polls one event into the program's shared event record, then describes what the record
// holds (possibly an older event when the queue was empty): a key down or up with its symbol.
int32_t source_next_key_event(int32_t* symbol);
