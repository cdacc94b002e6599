// The joystick definition screen: automatic capture, the manual list, its drawing and the
// tables written on confirmation.
#include "input/joystick_definition.h"

#include <SDL/SDL.h>

#include <algorithm>

#include "core/game_state.h"
#include "frontend/event_polling.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_words.h"
#include "input/input_source.h"
#include "render/text.h"

namespace {

constexpr int32_t LAST_BUTTON_ITEM = 8;  // items 0..8 take buttons
constexpr int32_t AXIS_BAND_SHIFT = 12;  // an axis is captured when it moves into another band
constexpr int32_t TEST_BAR_SHIFT = 10;   // axis value to test-bar pixels
constexpr uint32_t RELEASE_WAIT_MS = 20;
constexpr Colour32 MANUAL_COLOUR = 0xFF0000F0;
constexpr Colour32 TEST_ON_COLOUR = 0xFF00F000;
constexpr Colour32 TEST_OFF_COLOUR = 0xFF0000F0;

const char* const PAD_LABELS[DEFINITION_ITEMS] = {
    " Pad  #1  ", " Pad  #2  ", " Pad  #3  ", " Pad  #4  ", " Pad  #5  ",
    " Pick Down", " Pick Up  ", " Select   ", " Start    ", " Wah-Wah  "};

// Code ranges tell the controls apart: negative is unused, below CAPTURE_AXIS is a button number,
// from there to CAPTURE_HAT is 2 * axis + side, and the rest are hats.
bool is_axis_code(int32_t code) { return code >= CAPTURE_AXIS && code < CAPTURE_HAT; }
bool takes_hats(int32_t item) { return item == PICK_DOWN_ITEM || item == PICK_UP_ITEM; }
bool takes_buttons(int32_t item) { return item >= 0 && item <= LAST_BUTTON_ITEM; }
bool takes_axes(int32_t item) { return takes_hats(item) || item == WHAMMY_ITEM; }

// While the "-xbox360" preset is on, axes 2 and 3 are never captured automatically.
bool axis_skipped(int32_t axis) { return launch.xbox360_layout != 0 && (axis == 2 || axis == 3); }

const char* item_rule(int32_t item) {
  if (takes_hats(item)) return "(Can be Button or Axis)";
  if (item == WHAMMY_ITEM) return "(Must be an Axis)";
  return "(Must be a Button)";
}

// The item takes code and the screen moves on; an axis or hat on Pick Down also gives Pick Up
// the other side of that axis, or the same hat.
void assign(JoystickDefinition& screen, int32_t code, bool pairs_pick_up) {
  screen.codes[screen.item] = code;
  if (screen.item == PICK_DOWN_ITEM && pairs_pick_up) {
    // The lowest bit of an axis code is its side, so axis 1 positive (offset 3) pairs with axis 1
    // negative (offset 2). This relies on CAPTURE_AXIS being even.
    screen.codes[PICK_UP_ITEM] = code >= CAPTURE_HAT ? code : code ^ 1;
    screen.item = PICK_UP_ITEM + 1;
  } else {
    ++screen.item;
  }
}

// A hat goes from HELD to FREE when centred and from FREE to TAKEN when captured. Nothing here
// releases TAKEN, so one hat is captured automatically at most once per run of the screen.
bool capture_hat(JoystickDefinition& screen, int32_t& code) {
  for (int32_t n = 0; n < screen.hats; ++n) {
    const bool off_centre = source_stick_hat(screen.stick, n) != 0;
    if (screen.hat_state[n] == CONTROL_FREE && off_centre) {
      screen.hat_state[n] = CONTROL_TAKEN;
      code = CAPTURE_HAT + n;
      return true;
    }
    if (screen.hat_state[n] == CONTROL_HELD && !off_centre) screen.hat_state[n] = CONTROL_FREE;
  }
  return false;
}

// Works like capture_hat: a HELD button has to be seen up on one frame before a press on a later
// frame can count. The lowest free pressed button wins, and the scan stops there.
bool capture_button(JoystickDefinition& screen, int32_t& code) {
  for (int32_t b = 0; b < screen.buttons; ++b) {
    const bool down = source_stick_button(screen.stick, b) != 0;
    if (screen.button_state[b] == CONTROL_FREE && down) {
      screen.button_state[b] = CONTROL_TAKEN;
      code = b;
      return true;
    }
    if (screen.button_state[b] == CONTROL_HELD && !down) screen.button_state[b] = CONTROL_FREE;
  }
  return false;
}

// An axis counts once it leaves its rest band; the band just below zero never does.
bool capture_axis(JoystickDefinition& screen, int32_t& code) {
  for (int32_t a = 0; a < screen.axes; ++a) {
    if (screen.axis_used[a] || axis_skipped(a)) continue;
    const int32_t band = source_stick_axis(screen.stick, a) >> AXIS_BAND_SHIFT;
    // Bands are 4096 wide. From a rest of 0 (band 0), 5000 is band 1 and is captured with side 1,
    // while -5000 is band -2 and is captured with side 0. Slight jitter to -100 lands in band -1,
    // which is why that band is ignored.
    if (band == (screen.axis_rest[a] >> AXIS_BAND_SHIFT) || band == -1) continue;
    screen.axis_used[a] = 1;
    code = CAPTURE_AXIS + 2 * a + (band > 0 ? 1 : 0);
    return true;
  }
  return false;
}

bool automatic_capture(JoystickDefinition& screen, int32_t& code) {
  const int32_t item = screen.item;
  // Hats are tried for Pick Down alone because assign gives Pick Up the same hat; choosing a
  // separate hat for Pick Up takes the manual list. At most one control is captured per call, in
  // the order hat, button, axis.
  if (item == PICK_DOWN_ITEM && capture_hat(screen, code)) return true;
  if (takes_buttons(item) && capture_button(screen, code)) return true;
  return takes_axes(item) && capture_axis(screen, code);
}

// After a capture, whatever is still down must be let go before it counts as free again.
void mark_held_controls(JoystickDefinition& screen) {
  // Without this, two buttons pressed on the same frame would fill two items in a row. The control
  // just captured is already TAKEN and is not touched.
  for (int32_t b = 0; b < screen.buttons; ++b)
    if (screen.button_state[b] == CONTROL_FREE && source_stick_button(screen.stick, b))
      screen.button_state[b] = CONTROL_HELD;
  for (int32_t n = 0; n < screen.hats; ++n)
    if (screen.hat_state[n] == CONTROL_FREE && source_stick_hat(screen.stick, n))
      screen.hat_state[n] = CONTROL_HELD;
}

void assign_choice(JoystickDefinition& screen, ManualChoice choice) {
  switch (choice.kind) {
    case ChoiceKind::HAT: assign(screen, CAPTURE_HAT + choice.number, true); break;
    case ChoiceKind::BUTTON: assign(screen, choice.number, false); break;
    case ChoiceKind::AXIS: {
      // A manual choice has no direction to observe, so Pick Down gets the positive side and its
      // paired Pick Up the negative one. For Wah-Wah the side has no effect, since the reader
      // halves the entry and takes the absolute value.
      const int32_t side = screen.item == PICK_DOWN_ITEM ? 1 : 0;
      assign(screen, CAPTURE_AXIS + 2 * choice.number + side, true);
      break;
    }
    default: assign(screen, CAPTURE_UNUSED, false); break;
  }
  // The next item can have a shorter list, so the old position may not exist in it.
  screen.list_position = 0;
}

DefinitionStep act_on_keys(JoystickDefinition& screen, uint32_t keys) {
  // The first arrow press only switches the mode: it moves nothing, and other keys of that frame
  // are dropped. Manual mode then lasts until the screen is started anew.
  if (!screen.manual && (keys & (MENU_UP | MENU_DOWN))) {
    screen.manual = true;
    screen.list_position = 0;
    return DefinitionStep::GOING_ON;
  }
  if (screen.manual) {
    // The length is at least 1 because each list has the unused entry, so the remainders below
    // never divide by zero. Adding length - 1 steps back without going negative: from 0 in a list
    // of 5 it gives 4.
    const int32_t length = manual_list_length(screen);
    if (keys & MENU_DOWN) screen.list_position = (screen.list_position + 1) % length;
    if (keys & MENU_UP) screen.list_position = (screen.list_position + length - 1) % length;
  }
  if (keys & KEYS_CONFIRM) {
    // This test must precede the assignments, because at the confirmation step item is one past
    // the last definable item.
    if (screen.item == DEFINITION_ITEMS) return DefinitionStep::CONFIRMED;
    if (screen.manual) {
      assign_choice(screen, manual_choice(screen, screen.list_position));
    } else {
      assign(screen, CAPTURE_UNUSED, false);
    }
  }
  // Going back also aborts when the same frame has just assigned an item, but a confirmation at
  // the last step has already returned above.
  return (keys & KEYS_GO_BACK) ? DefinitionStep::ABORTED : DefinitionStep::GOING_ON;
}

// The cursor stays behind the printed text, and callers place their next text relative to it.
void print_at(int x, int y, Colour32 colour, const char* text) {
  text_colour = colour;
  text_cursor_x = x;
  text_cursor_y = y;
  text_printf("%s", text);
}

// The manual list's test box: green while the button is down or the hat off centre, red
// otherwise; for an axis a green bar from the middle shows its value.
void draw_test_box(const JoystickDefinition& screen, ManualChoice choice) {
  bool on = false;
  if (choice.kind == ChoiceKind::BUTTON) on = source_stick_button(screen.stick, choice.number) != 0;
  if (choice.kind == ChoiceKind::HAT) on = source_stick_hat(screen.stick, choice.number) != 0;
  fill_rect(on ? TEST_ON_COLOUR : TEST_OFF_COLOUR, 540, 200, 604, 280, 0);
  if (choice.kind == ChoiceKind::AXIS) {
    const int32_t value = source_stick_axis(screen.stick, choice.number);
    // The shift maps the axis range to -32..31 pixels, so the bar's moving end stays between 208
    // and 271, inside the box: 16384 gives 256 and -32768 gives 208.
    fill_rect(TEST_ON_COLOUR, 540, 239, 604, 240 + (value >> TEST_BAR_SHIFT), 0);
  }
  flush_batch();
  print_at(540, 200, MENU_TEXT_COLOUR, "Test");
}

void draw_capture_hints(const JoystickDefinition& screen) {
  if (!screen.manual) print_at(40, 16, MENU_TEXT_COLOUR, "Press UP/Down Arrows to Manual mode");
  print_at(0, 456, MENU_TEXT_COLOUR, "ESC - Abort");
  text_colour = screen.manual ? MANUAL_COLOUR : MENU_TEXT_COLOUR;
  // This continues from the end of the "ESC - Abort" text, so that line has to be printed first.
  text_cursor_x += 48;
  // In automatic mode the hint shows the unused choice because Enter then assigns CAPTURE_UNUSED.
  const ManualChoice choice = screen.manual ? manual_choice(screen, screen.list_position)
                                            : ManualChoice{ChoiceKind::UNUSED, 0};
  const unsigned number = static_cast<unsigned>(choice.number);
  switch (choice.kind) {
    case ChoiceKind::BUTTON: text_printf("ENTER - Button %u", number); break;
    case ChoiceKind::HAT: text_printf("ENTER - Hats %u", number); break;
    case ChoiceKind::AXIS: text_printf("ENTER - Axis %u", number); break;
    default: text_printf("ENTER - Unused Button"); break;
  }
  if (screen.manual) draw_test_box(screen, choice);
}

void print_code(int32_t code) {
  if (code < 0) {
    text_printf(": Unused");
  } else if (code < CAPTURE_AXIS) {
    text_printf(": Button %u", static_cast<unsigned>(code));
  } else if (code < CAPTURE_HAT) {
    // Halving drops the side, so offsets 6 and 7 both show as axis 3.
    text_printf(": Axis %u", static_cast<unsigned>((code - CAPTURE_AXIS) / 2));
  } else {
    text_printf(": Hat %u", static_cast<unsigned>(code - CAPTURE_HAT));
  }
}

void draw_joystick_definition(const JoystickDefinition& screen) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  text_centred = 0;
  if (screen.item < DEFINITION_ITEMS) {
    draw_capture_hints(screen);
  } else {
    print_at(0, 456, MENU_TEXT_COLOUR, "ENTER - Confirm");
    // The cursor is read as an argument before print_at moves it, so this text starts 48 pixels
    // after the previous one.
    print_at(text_cursor_x + 48, 456, MENU_TEXT_COLOUR, "ESC - Abort");
  }
  // During capture the last row is the current item, shown with its rule. At the confirmation step
  // item is 10, and the limit of 9 keeps the row index inside PAD_LABELS.
  const int32_t last_row = std::min(screen.item, DEFINITION_ITEMS - 1);
  for (int32_t row = 0; row <= last_row; ++row) {
    draw_definition_label(row, PAD_LABELS[row]);
    if (row < screen.item) {
      print_code(screen.codes[row]);
    } else {
      text_printf("%s", item_rule(row));
    }
  }
}

// One Pick's code into its button entry, or into its axis entry with the button unused.
void write_pick(int32_t* buttons, int32_t* axes, int32_t entry, int32_t axis_slot, int32_t code) {
  // The reader uses a Pick's axis only while its button entry is negative, so an axis code must
  // clear the button. Offset 3 gives button -1 and axis entry 3, meaning axis 1 positive. Hat
  // codes are stored unchanged, so CAPTURE_HAT has to equal the reader's PAD_HAT_BASE.
  buttons[entry] = is_axis_code(code) ? -1 : code;
  axes[axis_slot] = is_axis_code(code) ? code - CAPTURE_AXIS : -1;
}

}  // namespace

bool start_joystick_definition(JoystickDefinition& screen, int32_t joystick) {
  if (joystick != 1 && joystick != 2) return false;
  screen = JoystickDefinition{};
  screen.stick = joystick - 1;
  if (!source_stick_open(screen.stick)) return false;
  // These limited counts bound the loops over the state arrays, so controls beyond the limits are
  // neither captured nor listed.
  screen.buttons = std::clamp(source_stick_buttons(screen.stick), 0, CAPTURE_BUTTON_LIMIT);
  screen.hats = std::clamp(source_stick_hats(screen.stick), 0, CAPTURE_HAT_LIMIT);
  screen.axes = std::clamp(source_stick_axes(screen.stick), 0, CAPTURE_AXIS_LIMIT);
  // A joystick without buttons is refused, since the frets and the Select and Start items can only
  // take buttons.
  return screen.buttons > 0;
}

bool any_button_held(const JoystickDefinition& screen) {
  for (int32_t b = 0; b < screen.buttons; ++b)
    if (source_stick_button(screen.stick, b)) return true;
  return false;
}

// Sets the baseline for automatic capture, so it has to run before the first frame. Buttons still
// down start as HELD, and an axis that rests at one end, such as -32768, is not mistaken for a
// movement.
void take_control_snapshot(JoystickDefinition& screen) {
  for (int32_t b = 0; b < screen.buttons; ++b)
    screen.button_state[b] = source_stick_button(screen.stick, b) ? CONTROL_HELD : CONTROL_FREE;
  for (int32_t n = 0; n < screen.hats; ++n)
    screen.hat_state[n] = source_stick_hat(screen.stick, n) ? CONTROL_HELD : CONTROL_FREE;
  for (int32_t a = 0; a < screen.axes; ++a) {
    screen.axis_used[a] = 0;
    screen.axis_rest[a] = source_stick_axis(screen.stick, a);
  }
}

// Has to count the same kinds as manual_choice resolves, or the list would wrap at the wrong
// place.
int32_t manual_list_length(const JoystickDefinition& screen) {
  const int32_t item = screen.item;
  return 1 + (takes_hats(item) ? screen.hats : 0) + (takes_buttons(item) ? screen.buttons : 0) +
         (takes_axes(item) ? screen.axes : 0);
}

// The list runs unused, hats, buttons, axes, each kind present only if the item takes it. For Pick
// Down with 1 hat, 10 buttons and 4 axes, position 12 becomes 11, then 10 after the hat and 0
// after the buttons, which is axis 0.
ManualChoice manual_choice(const JoystickDefinition& screen, int32_t position) {
  const int32_t item = screen.item;
  int32_t p = position - 1;
  if (p < 0) return {ChoiceKind::UNUSED, 0};
  if (takes_hats(item)) {
    if (p < screen.hats) return {ChoiceKind::HAT, p};
    p -= screen.hats;
  }
  if (takes_buttons(item)) {
    if (p < screen.buttons) return {ChoiceKind::BUTTON, p};
    p -= screen.buttons;
  }
  if (takes_axes(item) && p < screen.axes) return {ChoiceKind::AXIS, p};
  return {ChoiceKind::UNUSED, 0};
}

DefinitionStep joystick_definition_frame(JoystickDefinition& screen) {
  draw_joystick_definition(screen);
  int32_t code = CAPTURE_UNUSED;
  if (screen.item < DEFINITION_ITEMS && !screen.manual && automatic_capture(screen, code)) {
    // Codes from CAPTURE_AXIS upwards are axes and hats, the two kinds that also settle Pick Up.
    assign(screen, code, code >= CAPTURE_AXIS);
    mark_held_controls(screen);
  }
  // The poll refreshes keys_pressed, which holds newly pressed keys only, so a held arrow moves
  // the list by one step. A capture earlier in the frame has already advanced the item these keys
  // act on.
  poll_keyboard(KEYS_MENU);
  return act_on_keys(screen, keys_pressed[0]);
}

void write_joystick_bindings(const JoystickDefinition& screen) {
  int32_t* buttons = settings.pad_button_bindings[screen.stick];
  int32_t* axes = settings.pad_axis_bindings[screen.stick];
  // Fret codes need no conversion, because a button code is the button's own number.
  std::copy(screen.codes, screen.codes + DEFINITION_FRETS, buttons);
  write_pick(buttons, axes, PICK_DOWN_ITEM, 0, screen.codes[PICK_DOWN_ITEM]);
  write_pick(buttons, axes, PICK_UP_ITEM, 1, screen.codes[PICK_UP_ITEM]);
  buttons[7] = screen.codes[7];
  buttons[8] = screen.codes[8];
  const int32_t whammy = screen.codes[WHAMMY_ITEM];
  // Anything but an axis code leaves the whammy unbound.
  axes[2] = is_axis_code(whammy) ? whammy - CAPTURE_AXIS : -1;
}

void define_joystick(int32_t joystick) {
  drain_key_events();
  JoystickDefinition screen;
  if (!start_joystick_definition(screen, joystick)) return;
  // Gives the button that opened the screen time to come up, so it is not captured as the first
  // fret. The wait is bounded, so a button that never releases cannot block the screen.
  for (int32_t i = 0; i < RELEASE_WAIT_FRAMES && any_button_held(screen); ++i) {
    poll_one_event();
    SDL_Delay(RELEASE_WAIT_MS);
  }
  take_control_snapshot(screen);
  DefinitionStep step = DefinitionStep::GOING_ON;
  while (step == DefinitionStep::GOING_ON) {
    poll_one_event();
    step = joystick_definition_frame(screen);
    end_frame();
  }
  // The captured codes live in the local screen until here, so aborting leaves the previous
  // bindings as they were.
  if (step == DefinitionStep::CONFIRMED) write_joystick_bindings(screen);
  drain_key_events();
}
