// The joystick definition screen: frets, Picks, Select, Start and the whammy of one joystick,
// captured from the controls as they move or picked from a list.
#pragma once
#include <cstdint>

#include "input/definition_screen.h"

// Capture codes, one per item.
constexpr int32_t CAPTURE_UNUSED = -1;
constexpr int32_t CAPTURE_AXIS = 128;  // + 2 * axis + side (1 the positive side, 0 the negative)
constexpr int32_t CAPTURE_HAT = 256;   // + hat

// Controls of a joystick that the screen considers; counts above are cut to these.
constexpr int32_t CAPTURE_BUTTON_LIMIT = 256;
constexpr int32_t CAPTURE_AXIS_LIMIT = 32;
constexpr int32_t CAPTURE_HAT_LIMIT = 32;

constexpr int32_t PICK_DOWN_ITEM = 5;
constexpr int32_t PICK_UP_ITEM = 6;
constexpr int32_t WHAMMY_ITEM = 9;
constexpr int32_t RELEASE_WAIT_FRAMES = 75;  // frames the screen waits for buttons held on entry

// A button's or hat's state in one visit.
enum ControlState : uint8_t {
  CONTROL_FREE,   // may be captured when it goes down (off centre)
  CONTROL_TAKEN,  // captured; stays taken for the visit
  CONTROL_HELD,   // down when last looked at; free again once released
};

struct JoystickDefinition {
  int32_t stick = 0;  // input source index: joystick 1 is 0
  int32_t buttons = 0, hats = 0, axes = 0;
  uint8_t button_state[CAPTURE_BUTTON_LIMIT] = {};
  uint8_t hat_state[CAPTURE_HAT_LIMIT] = {};
  uint8_t axis_used[CAPTURE_AXIS_LIMIT] = {};
  int32_t axis_rest[CAPTURE_AXIS_LIMIT] = {};  // value when the screen opened
  int32_t codes[DEFINITION_ITEMS] = {};         // capture codes of the items before `item`
  int32_t item = 0;                             // DEFINITION_ITEMS: the confirmation step
  bool manual = false;                          // picking from the list instead of capturing
  int32_t list_position = 0;                    // 0 is "unused"
};

// Joystick 1 or 2: the screen's view of it with its control counts, or false when it is not
// open or has no buttons.
bool start_joystick_definition(JoystickDefinition& screen, int32_t joystick);
bool any_button_held(const JoystickDefinition& screen);
// Controls down or off centre now start held; every axis's value now is its rest value.
void take_control_snapshot(JoystickDefinition& screen);

// The manual list of the current item: position 0 is "unused", then the hats (Picks), the
// buttons (items 0..8) and the axes (Picks and whammy).
enum class ChoiceKind { UNUSED, HAT, BUTTON, AXIS };
struct ManualChoice {
  ChoiceKind kind;
  int32_t number;
};
int32_t manual_list_length(const JoystickDefinition& screen);
ManualChoice manual_choice(const JoystickDefinition& screen, int32_t position);

// One frame without its end: draw, the automatic capture, then the menu keys (arrows to the
// list, Enter to take "unused" or the list's choice, Escape or F2 to abort).
DefinitionStep joystick_definition_frame(JoystickDefinition& screen);

// The confirmed codes into the joystick's button and axis tables.
void write_joystick_bindings(const JoystickDefinition& screen);

// Joystick 1 or 2: returns at once when it is absent or has no buttons; otherwise waits up to
// RELEASE_WAIT_FRAMES for held buttons to be let go, then runs the screen. On confirmation the
// joystick's pad_button_bindings and pad_axis_bindings are replaced; an abort changes nothing.
// The key event queue is drained on the way in and out.
void define_joystick(int32_t joystick);
