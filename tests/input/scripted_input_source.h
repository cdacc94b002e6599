// Scripted controllers for tests: the input source seam fed by the test instead of SDL.
//
// Link library sd_scripted_input in place of sd_input_sdl. Everything here runs on the thread
// that polls (the game's main thread); the setters are meant for the test body or for
// scripted_input_on_poll. State persists until changed or until scripted_input_reset().
#pragma once
#include <cstdint>
#include <functional>

#include "input/input_source.h"

constexpr int32_t SCRIPTED_STICKS = 2;           // joystick indices 0 and 1
constexpr int32_t SCRIPTED_STICK_BUTTONS = 256;  // buttons 0..255 of each joystick
constexpr int32_t SCRIPTED_STICK_HATS = 16;      // hats 0..15
constexpr int32_t SCRIPTED_STICK_AXES = 16;      // axes 0..15
constexpr int32_t SCRIPTED_KEY_COUNT = 323;      // entries of the key-state array
constexpr int32_t SCRIPTED_NO_KEY_ARRAY = -1;    // scripted_set_key_array: report no array

// Runs at the start of every source_key_state and every source_stick_open call, that is when
// the game begins a keyboard poll or reads a joystick slot (possibly more than once per poll),
// so a scripted player can set the controls from the game's state right then. Empty: nothing.
extern std::function<void()> scripted_input_on_poll;

// All keys up, a full key-state array, both joysticks closed with every button up, hats
// centred and axes 0, no attached joysticks, an empty event queue, an event record holding no
// key event, joystick_count 0 and an empty scripted_input_on_poll.
void scripted_input_reset();

// Key symbol 0..322 down or up in the key-state array (other symbols are ignored).
void scripted_set_key(int32_t symbol, bool down);
// The entry count source_key_state reports (0..323; the array itself keeps 323 entries),
// or SCRIPTED_NO_KEY_ARRAY to make it return null.
void scripted_set_key_array(int32_t count);

// How many joysticks the machine has: open_joysticks reports it as joystick_count and opens
// the first two of them, like SDL_NumJoysticks at start-up.
void scripted_attach_joysticks(int32_t count);
// Opens or closes joystick 0 or 1 directly; its scripted buttons, hats and axes are kept.
void scripted_set_stick_open(int32_t stick, bool open);
// Controls of joystick 0 or 1 (out-of-range joysticks or controls are ignored). They are
// reported only while the joystick is open.
void scripted_set_button(int32_t stick, int32_t button, bool down);
void scripted_set_hat(int32_t stick, int32_t hat, int32_t bits);       // SDL_HAT_* bits, 1 up, 4 down
void scripted_set_axis(int32_t stick, int32_t axis, int32_t value);    // -32768..32767
// How many buttons, hats and axes joystick 0 or 1 reports while open (each cut to 0..the
// capacity above); until set, and after scripted_input_reset(), the full capacity.
void scripted_set_stick_controls(int32_t stick, int32_t buttons, int32_t hats, int32_t axes);

// The name source_key_name gives a symbol; null (the default after a reset) for none.
void scripted_set_key_name(int32_t symbol, const char* name);

// Queues one event for source_next_key_event, which takes one per call into the event record:
// kind SOURCE_KEY_DOWN or SOURCE_KEY_UP with its key symbol, or SOURCE_NO_KEY_EVENT for any
// other event (symbol unused). With the queue empty the record keeps the last event taken.
void scripted_queue_key_event(int32_t kind, int32_t symbol);
// Events still queued.
int32_t scripted_queued_key_events();
