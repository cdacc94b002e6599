// Storage of the controller words.
#include "input/controller_words.h"

// Keeps button and whammy state between controller polls.
SharedWord pad_pressed[PLAYER_COUNT];
SharedWord keys_pressed[PLAYER_COUNT];
SharedWord wah_level[PLAYER_COUNT];
uint32_t pad_held[PLAYER_COUNT];
uint32_t keys_held[PLAYER_COUNT];
// New presses are found against this before it is overwritten.
uint32_t keys_prev[PLAYER_COUNT];
int32_t last_key_down = 0;
