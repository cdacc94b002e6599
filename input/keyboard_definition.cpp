// The keyboard definition screen: its rows, its hint bar and the capture of distinct keys.
#include "input/keyboard_definition.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/game_state.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_words.h"
#include "input/input_source.h"
#include "render/text.h"

namespace {

// Teaches a player ten keys one after the other and stores them as that player's bindings. Each
// turn of the loop in define_keyboard draws the rows, reads the input and ends the frame, until a
// step other than GOING_ON comes back. Progress lives in a KeyboardDefinition local to that call:
// item is both the number of keys taken and the row now asked for. The settings are written only
// after a confirmation.
const char* const KEY_LABELS[DEFINITION_ITEMS] = {
    "  Key #1  ", "  Key #2  ", "  Key #3  ", "  Key #4  ", "  Key #5  ",
    "   Pick   ", "   Esc    ", "   Up     ", "   Down   ", "Overdriver"};

void draw_keyboard_definition(const KeyboardDefinition& screen) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  if (screen.item < DEFINITION_ITEMS) {
    draw_hint_key(HINT_BACK_BOX, 0, "F2", 2);
    draw_hint_label(48, "Abort");
  } else {
    draw_hint_bar("Confirm", "Abort");
  }
  // At the confirmation step item is one past the last label, so the rows stop at DEFINITION_ITEMS
  // - 1.
  const int32_t last_row = std::min(screen.item, DEFINITION_ITEMS - 1);
  for (int32_t row = 0; row <= last_row; ++row) {
    draw_definition_label(row, KEY_LABELS[row]);
    if (row < screen.item) {
      char name[KEY_NAME_FIELD + 1];
      key_name_shown(screen.keys[row], name);
      text_printf(": %s", name);
    }
  }
}

bool already_taken(const KeyboardDefinition& screen, int32_t key) {
  // Only the first item entries hold keys; the rest are still zero and must not be compared.
  return std::find(screen.keys, screen.keys + screen.item, key) != screen.keys + screen.item;
}

}  // namespace

void key_name_shown(int32_t symbol, char (&out)[KEY_NAME_FIELD + 1]) {
  const char* name = source_key_name(symbol);
  if (!name) {
    std::snprintf(out, sizeof out, "%u", static_cast<unsigned>(symbol));
    return;
  }
  // A longer name is cut here but still ends in a zero, which the loop below needs to stop.
  std::snprintf(out, sizeof out, "%s", name);
  for (int32_t i = 0; out[i] != 0; ++i) {
    if (i == 0 || out[i - 1] == ' ')
      out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  }
}

DefinitionStep keyboard_definition_frame(KeyboardDefinition& screen) {
  draw_keyboard_definition(screen);
  // Fixed before the input is read: a key that fills the last item in this frame cannot be
  // followed by a fret 1 confirmation until the full list has been drawn.
  const bool confirming = screen.item == DEFINITION_ITEMS;
  if (!confirming) {
    const int32_t key = poll_keyboard(KEYS_NEXT_DOWN);
    // Zero counts as no key. A duplicate leaves item as it is, so the same row goes on waiting.
    if (key != 0 && !already_taken(screen, key)) screen.keys[screen.item++] = key;
  } else {
    poll_keyboard(KEYS_MENU);
    // Going back is tested first, so it wins when both keys are pressed in one frame.
    if (keys_pressed[0] & KEYS_GO_BACK) return DefinitionStep::ABORTED;
    if (keys_pressed[0] & KEYS_CONFIRM) return DefinitionStep::CONFIRMED;
  }
  poll_pads(PADS_MENU);
  if (pad_pressed[0] & PAD_GO_BACK) return DefinitionStep::ABORTED;
  if (confirming && (pad_pressed[0] & PAD_CONFIRM)) return DefinitionStep::CONFIRMED;
  return DefinitionStep::GOING_ON;
}

void define_keyboard(int32_t player) {
  if (player != 1 && player != 2) return;
  drain_key_events();
  KeyboardDefinition screen;
  DefinitionStep step = DefinitionStep::GOING_ON;
  while (step == DefinitionStep::GOING_ON) {
    step = keyboard_definition_frame(screen);
    end_frame();
  }
  if (step == DefinitionStep::CONFIRMED)
    std::copy(std::begin(screen.keys), std::end(screen.keys), settings.key_bindings[player - 1]);
  drain_key_events();
}
