// The scripted input source: keys, joysticks and key events held in memory for tests.
#include "tests/input/scripted_input_source.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "core/game_state.h"

// Feeds the game's input readers from file-level state that a test writes. The setters store
// values for open and closed sticks alike, but the stick readers go through open_stick, so a
// closed stick reads as 0 and its stored controls come back when it opens. source_key_state and
// source_stick_open run the poll hook before they look at the state, so what the hook changes is
// seen by the very call that ran it. scripted_input_reset restores the start values, hook
// included.
int32_t joystick_count = 0;
std::function<void()> scripted_input_on_poll;

namespace {

struct ScriptedStick {
  bool open = false;
  uint8_t buttons[SCRIPTED_STICK_BUTTONS] = {};
  int32_t hats[SCRIPTED_STICK_HATS] = {};
  int32_t axes[SCRIPTED_STICK_AXES] = {};
  int32_t button_count = SCRIPTED_STICK_BUTTONS;  // what the count readers report
  int32_t hat_count = SCRIPTED_STICK_HATS;
  int32_t axis_count = SCRIPTED_STICK_AXES;
};

struct ScriptedEvent {
  int32_t kind = SOURCE_NO_KEY_EVENT;
  int32_t symbol = 0;
};

uint8_t key_array[SCRIPTED_KEY_COUNT] = {};
int32_t key_count = SCRIPTED_KEY_COUNT;  // SCRIPTED_NO_KEY_ARRAY: no array
// May exceed SCRIPTED_STICKS; it reaches joystick_count only when open_joysticks runs.
int32_t attached_sticks = 0;
ScriptedStick sticks[SCRIPTED_STICKS];
std::deque<ScriptedEvent> event_queue;
ScriptedEvent event_record;  // the last event taken, like the program's shared SDL event

ScriptedStick* stick_at(int32_t stick) {
  return stick >= 0 && stick < SCRIPTED_STICKS ? &sticks[stick] : nullptr;
}

ScriptedStick* open_stick(int32_t stick) {
  ScriptedStick* s = stick_at(stick);
  return s && s->open ? s : nullptr;
}

void run_poll_hook() {
  // Calling an empty std::function throws, so an unset hook has to be skipped.
  if (scripted_input_on_poll) scripted_input_on_poll();
}

std::map<int32_t, std::string> key_names;

}  // namespace

void scripted_input_reset() {
  key_names.clear();
  std::fill(std::begin(key_array), std::end(key_array), uint8_t{0});
  key_count = SCRIPTED_KEY_COUNT;
  attached_sticks = 0;
  for (ScriptedStick& s : sticks) s = ScriptedStick{};
  event_queue.clear();
  event_record = ScriptedEvent{};
  joystick_count = 0;
  scripted_input_on_poll = nullptr;
}

void scripted_set_key(int32_t symbol, bool down) {
  if (symbol >= 0 && symbol < SCRIPTED_KEY_COUNT) key_array[symbol] = down ? 1 : 0;
}

void scripted_set_key_array(int32_t count) {
  // Any negative count means no array, and 400 is cut to 323. A count of 0 still gives a non-null
  // array.
  key_count = count < 0 ? SCRIPTED_NO_KEY_ARRAY : std::min(count, SCRIPTED_KEY_COUNT);
}

void scripted_attach_joysticks(int32_t count) { attached_sticks = std::max(count, 0); }

void scripted_set_stick_open(int32_t stick, bool open) {
  if (ScriptedStick* s = stick_at(stick)) s->open = open;
}

void scripted_set_button(int32_t stick, int32_t button, bool down) {
  ScriptedStick* s = stick_at(stick);
  if (s && button >= 0 && button < SCRIPTED_STICK_BUTTONS) s->buttons[button] = down ? 1 : 0;
}

void scripted_set_hat(int32_t stick, int32_t hat, int32_t bits) {
  ScriptedStick* s = stick_at(stick);
  if (s && hat >= 0 && hat < SCRIPTED_STICK_HATS) s->hats[hat] = bits;
}

void scripted_set_axis(int32_t stick, int32_t axis, int32_t value) {
  ScriptedStick* s = stick_at(stick);
  // Held to the signed 16-bit range: 40000 is stored as 32767.
  if (s && axis >= 0 && axis < SCRIPTED_STICK_AXES) s->axes[axis] = std::clamp(value, -32768, 32767);
}

// Changes only the reported counts. With 4 buttons reported, button 10 can still be set and read,
// because those paths check against the capacity.
void scripted_set_stick_controls(int32_t stick, int32_t buttons, int32_t hats, int32_t axes) {
  if (ScriptedStick* s = stick_at(stick)) {
    s->button_count = std::clamp(buttons, 0, SCRIPTED_STICK_BUTTONS);
    s->hat_count = std::clamp(hats, 0, SCRIPTED_STICK_HATS);
    s->axis_count = std::clamp(axes, 0, SCRIPTED_STICK_AXES);
  }
}

void scripted_queue_key_event(int32_t kind, int32_t symbol) { event_queue.push_back({kind, symbol}); }

int32_t scripted_queued_key_events() { return static_cast<int32_t>(event_queue.size()); }

void open_joysticks() {
  // Keeps the full number: with 5 attached, joystick_count is 5 while only sticks 0 and 1 open.
  joystick_count = attached_sticks;
  std::printf("n_sticks %i\n", joystick_count);
  for (int32_t i = 0; i < SCRIPTED_STICKS; ++i)
    if (joystick_count > i) sticks[i].open = true;
  if (joystick_count <= 0) settings.input_device[0] = INPUT_KEYBOARD;
}

void close_joysticks() {
  for (ScriptedStick& s : sticks) s.open = false;
}

const uint8_t* source_key_state(int32_t* count) {
  run_poll_hook();
  if (key_count == SCRIPTED_NO_KEY_ARRAY) {
    *count = 0;
    return nullptr;
  }
  *count = key_count;
  // Points at the live array, so a later scripted_set_key shows through a pointer the caller kept.
  return key_array;
}

int32_t source_stick_open(int32_t stick) {
  run_poll_hook();
  return open_stick(stick) != nullptr;
}

int32_t source_stick_button(int32_t stick, int32_t button) {
  ScriptedStick* s = open_stick(stick);
  return s && button >= 0 && button < SCRIPTED_STICK_BUTTONS ? s->buttons[button] : 0;
}

int32_t source_stick_hat(int32_t stick, int32_t hat) {
  ScriptedStick* s = open_stick(stick);
  return s && hat >= 0 && hat < SCRIPTED_STICK_HATS ? s->hats[hat] : 0;
}

int32_t source_stick_axis(int32_t stick, int32_t axis) {
  ScriptedStick* s = open_stick(stick);
  return s && axis >= 0 && axis < SCRIPTED_STICK_AXES ? s->axes[axis] : 0;
}

int32_t source_stick_buttons(int32_t stick) {
  ScriptedStick* s = open_stick(stick);
  return s ? s->button_count : 0;
}

int32_t source_stick_hats(int32_t stick) {
  ScriptedStick* s = open_stick(stick);
  return s ? s->hat_count : 0;
}

int32_t source_stick_axes(int32_t stick) {
  ScriptedStick* s = open_stick(stick);
  return s ? s->axis_count : 0;
}

void scripted_set_key_name(int32_t symbol, const char* name) {
  if (name) {
    key_names[symbol] = name;
  } else {
    key_names.erase(symbol);
  }
}

const char* source_key_name(int32_t symbol) {
  const auto found = key_names.find(symbol);
  // The pointer belongs to the map's string; renaming or erasing the symbol, or a reset, ends its
  // validity.
  return found == key_names.end() ? nullptr : found->second.c_str();
}

int32_t source_next_key_event(int32_t* symbol) {
  if (!event_queue.empty()) {
    event_record = event_queue.front();
    event_queue.pop_front();
  }
  // An empty queue leaves the record as it was, so one queued key-down is returned again by each
  // later call until another event is taken or a reset clears it. For other kinds *symbol is left
  // untouched.
  if (event_record.kind != SOURCE_KEY_DOWN && event_record.kind != SOURCE_KEY_UP) return SOURCE_NO_KEY_EVENT;
  *symbol = event_record.symbol;
  return event_record.kind;
}
