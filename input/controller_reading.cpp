// Controller reading: the keyboard and joysticks through the input source into the button words.
#include "input/controller_reading.h"

#include <algorithm>
#include <cstdlib>

#include "input/input_source.h"
#include "core/key_symbols.h"

namespace {

constexpr int32_t PAD_HAT_BASE = 256;  // button entries from here name hat (entry - 256)
constexpr int32_t HAT_UP = 1;          // SDL_HAT_UP
constexpr int32_t HAT_DOWN = 4;        // SDL_HAT_DOWN
constexpr int32_t PICK_AXIS_THRESHOLD = 4096;  // beyond it on the bound side a Pick axis is down
constexpr int32_t WHAMMY_MAX = 127;
constexpr int32_t WHAMMY_DEAD_ZONE = 15;       // levels up to this read as 0

constexpr int32_t PICK_DOWN_ENTRY = 5;
constexpr int32_t PICK_UP_ENTRY = 6;
constexpr int32_t PICK_DOWN_AXIS = 0;
constexpr int32_t PICK_UP_AXIS = 1;
constexpr int32_t WHAMMY_AXIS = 2;

constexpr int32_t OVERDRIVER_ENTRY = 9;

struct MenuKey {
  int32_t symbol;
  uint32_t bit;
};
constexpr MenuKey MENU_KEYS[] = {
    {SYM_ESCAPE, MENU_BACK}, {SYM_F2, MENU_BACK},     {SYM_F3, MENU_F3},
    {SYM_TAB, MENU_TAB},     {SYM_RETURN, MENU_CONFIRM}, {SYM_KP_ENTER, MENU_CONFIRM},
    {SYM_F1, MENU_CONFIRM},  {SYM_ESCAPE, MENU_ESC},  {SYM_UP, MENU_UP},
    {SYM_DOWN, MENU_DOWN},
};

// Bindings come from the settings file, so a symbol is checked against the array it indexes.
bool key_down(const uint8_t* keys, int32_t count, int32_t symbol) {
  return symbol >= 0 && symbol < std::min(count, KEY_STATE_SIZE) && keys[symbol] != 0;
}

// A Pick's axis counts only while that Pick has no button entry.
bool pick_axis_down(int32_t stick, int32_t button_entry, int32_t axis_slot) {
  const int32_t axis_entry = settings.pad_axis_bindings[stick][axis_slot];
  if (settings.pad_button_bindings[stick][button_entry] >= 0 || axis_entry < 0) return false;
  const int32_t value = source_stick_axis(stick, axis_entry / 2);
  return (axis_entry & 1) ? value > PICK_AXIS_THRESHOLD : value < -PICK_AXIS_THRESHOLD;
}

int32_t whammy_level(int32_t stick, int32_t axis_entry) {
  const int32_t level = std::min(std::abs(source_stick_axis(stick, axis_entry / 2)) >> 7, WHAMMY_MAX);
  return level <= WHAMMY_DEAD_ZONE ? 0 : level;
}

// The buttons, hats and Pick axes of one joystick as a pad word.
uint32_t read_pad_word(int32_t stick) {
  const int32_t* buttons = settings.pad_button_bindings[stick];
  uint32_t word = 0;
  for (int32_t i = 0; i < PAD_BUTTON_BINDING_COUNT; ++i) {
    const int32_t entry = buttons[i];
    if (entry < 0) continue;
    if (entry >= PAD_HAT_BASE) {
      const int32_t hat = source_stick_hat(stick, entry - PAD_HAT_BASE);
      if (hat & HAT_UP) word |= PAD_PICK_UP;
      if (hat & HAT_DOWN) word |= PAD_PICK_DOWN;
    } else if (source_stick_button(stick, entry)) {
      word |= 1u << i;
    }
  }
  if (pick_axis_down(stick, PICK_DOWN_ENTRY, PICK_DOWN_AXIS)) word |= PAD_PICK_DOWN;
  if (pick_axis_down(stick, PICK_UP_ENTRY, PICK_UP_AXIS)) word |= PAD_PICK_UP;
  return word;
}

// One player's slot from its own joystick, or the other one when swapped; returns the new word.
uint32_t read_pad_slot(int32_t player, bool swap) {
  const int32_t stick = swap ? 1 - player : player;
  const bool open = source_stick_open(stick) != 0;
  const uint32_t word = open ? read_pad_word(stick) : 0;
  const int32_t wah_axis = settings.pad_axis_bindings[stick][WHAMMY_AXIS];
  wah_level[player] = open && wah_axis >= 0 ? whammy_level(stick, wah_axis) : 0;
  pad_pressed[player] = static_cast<int32_t>(word & ~pad_held[player]);
  pad_held[player] = word;
  return word;
}

int32_t poll_menu_keys() {
  keys_held[0] = 0;
  keys_held[1] = 0;
  last_key_down = 0;
  int32_t count = 0;
  const uint8_t* keys = source_key_state(&count);
  if (!keys) return 0;
  uint32_t held = 0;
  for (const MenuKey& key : MENU_KEYS)
    if (key_down(keys, count, key.symbol)) held |= key.bit;
  keys_held[0] = held;
  keys_pressed[0] = static_cast<int32_t>(held & ~keys_prev[0]);
  keys_prev[0] = held;
  return 1;
}

int32_t poll_player_keys(int32_t player) {
  int32_t count = 0;
  const uint8_t* keys = source_key_state(&count);
  if (!keys) return 0;
  const int32_t* bindings = settings.key_bindings[player];
  uint32_t held = keys_held[player] & KEY_OVERDRIVER_LATCH;
  for (int32_t i = 0; i < OVERDRIVER_ENTRY; ++i)
    if (key_down(keys, count, bindings[i])) held |= 1u << i;
  if (key_down(keys, count, bindings[OVERDRIVER_ENTRY])) held |= KEY_OVERDRIVER;
  if ((held & KEY_OVERDRIVER) && !(keys_prev[player] & KEY_OVERDRIVER)) held ^= KEY_OVERDRIVER_LATCH;
  keys_held[player] = held;
  keys_pressed[player] = static_cast<int32_t>(held & ~(keys_prev[player] & ~KEY_OVERDRIVER_LATCH));
  keys_prev[player] = held;
  return 1;
}

// A held key is reported once: the record may still hold the key-down an earlier poll took.
int32_t next_key_down() {
  int32_t symbol = 0;
  const int32_t kind = source_next_key_event(&symbol);
  if (kind == SOURCE_KEY_DOWN && symbol != last_key_down) {
    last_key_down = symbol;
    return symbol;
  }
  if (kind == SOURCE_KEY_UP && symbol == last_key_down) last_key_down = 0;
  return 0;
}

// Both keyboard words start clear; an Overdriver key held across the reset does not flip the latch.
int32_t reset_keys() {
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    keys_held[p] = 0;
    keys_pressed[p] = 0;
    keys_prev[p] = KEY_OVERDRIVER;
  }
  last_key_down = 0;
  int32_t count = 0;
  return source_key_state(&count) ? 1 : 0;
}

}  // namespace

int32_t poll_pads(int32_t which) {
  const bool swap = (which & PADS_SWAP) != 0;
  const int32_t slots = which & ~PADS_SWAP;
  if (slots == PADS_PLAYER1 || slots == PADS_MENU) read_pad_slot(0, swap);
  if (slots == PADS_PLAYER2 || slots == PADS_MENU) {
    const uint32_t second = read_pad_slot(1, swap);
    if (slots == PADS_MENU) {
      // Either joystick drives the menus; a button held on one does not re-trigger on the other.
      pad_pressed[0] = pad_pressed[0].load() | pad_pressed[1].load();
      pad_held[0] |= second;
      pad_held[1] = pad_held[0];
    }
  }
  return 1;
}

int32_t poll_keyboard(int32_t mode) {
  switch (mode) {
    case KEYS_MENU: return poll_menu_keys();
    case KEYS_PLAYER1: return poll_player_keys(0);
    case KEYS_PLAYER2: return poll_player_keys(1);
    case KEYS_NEXT_DOWN: return next_key_down();
    case KEYS_RESET: return reset_keys();
    default: return 0;
  }
}

void apply_xbox360_layout() {
  constexpr int32_t buttons[PAD_BUTTON_BINDING_COUNT] = {0, 1, 2, 3, 4, PAD_HAT_BASE, PAD_HAT_BASE, 6, 7};
  std::copy(std::begin(buttons), std::end(buttons), settings.pad_button_bindings[0]);
  std::fill(std::begin(settings.pad_axis_bindings[0]), std::end(settings.pad_axis_bindings[0]), -1);
}
