// The per-player button words and whammy levels that controller polling leaves for the game.
#pragma once
#include "core/game_state.h"

// Written by the main thread's polls; the song worker reads them during play.
extern SharedWord pad_pressed[PLAYER_COUNT];   // pad buttons newly down at the last poll
extern SharedWord keys_pressed[PLAYER_COUNT];  // keyboard buttons newly down at the last poll
extern SharedWord wah_level[PLAYER_COUNT];     // whammy: 0, or 16..127
