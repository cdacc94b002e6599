// The keyboard definition screen: a player's ten keys taught one after the other.
#pragma once
#include <cstdint>

#include "input/definition_screen.h"

struct KeyboardDefinition {
  int32_t keys[DEFINITION_ITEMS] = {};  // key symbols of the items before `item`
  int32_t item = 0;                     // item waiting for its key; DEFINITION_ITEMS: confirm
};

constexpr int32_t KEY_NAME_FIELD = 16;  // characters of a key's name shown after its label

// A key as the screen shows it: the machine's name with each word capitalised ("F1",
// "Return", "Left Shift"), cut to KEY_NAME_FIELD characters; its symbol's number when the
// machine has no name for it.
void key_name_shown(int32_t symbol, char (&out)[KEY_NAME_FIELD + 1]);

// One frame without its end: draw, then take the next key for the item (a key already taken
// by an earlier item is ignored), or at the confirmation step read the menu keys; the pads'
// fret 2 aborts at any item and fret 1 confirms at the last step.
DefinitionStep keyboard_definition_frame(KeyboardDefinition& screen);

// Player 1 or 2 (anything else returns at once): on confirmation the ten keys replace the
// player's key_bindings; an abort changes nothing. The key event queue is drained on the way
// in and out.
void define_keyboard(int32_t player);
