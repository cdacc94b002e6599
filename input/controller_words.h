// The per-player button words and whammy levels that controller polling leaves for the game.
#pragma once
#include "core/game_state.h"

// Written by the main thread's polls; the song worker reads them during play.
extern SharedWord pad_pressed[PLAYER_COUNT];   // pad buttons newly down at the last poll
extern SharedWord keys_pressed[PLAYER_COUNT];  // keyboard buttons newly down at the last poll
extern SharedWord wah_level[PLAYER_COUNT];     // whammy: 0, or 16..127

// Main thread only.
extern uint32_t pad_held[PLAYER_COUNT];   // pad buttons down at the last poll
extern uint32_t keys_held[PLAYER_COUNT];  // keyboard word of the last poll (player 1's: also the menu word)
extern uint32_t keys_prev[PLAYER_COUNT];  // keys_held of the poll before
extern int32_t last_key_down;             // key symbol last reported by KEYS_NEXT_DOWN, 0 for none
