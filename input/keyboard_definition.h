// The keyboard definition screen: a player's ten keys taught one after the other.
#pragma once
#include <cstdint>

#include "input/definition_screen.h"

struct KeyboardDefinition {
  int32_t keys[DEFINITION_ITEMS] = {};  // key symbols of the items before `item`
  int32_t item = 0;                     // item waiting for its key; DEFINITION_ITEMS: confirm
};

// One frame without its end: draw, then take the next key for the item (a key already taken
// by an earlier item is ignored), or at the confirmation step read the menu keys; the pads'
// fret 2 aborts at any item and fret 1 confirms at the last step.
DefinitionStep keyboard_definition_frame(KeyboardDefinition& screen);

// Player 1 or 2 (anything else returns at once): on confirmation the ten keys replace the
// player's key_bindings; an abort changes nothing. The key event queue is drained on the way
// in and out.
void define_keyboard(int32_t player);
