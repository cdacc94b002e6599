// Storage of the controller words.
#include "input/controller_words.h"

SharedWord pad_pressed[PLAYER_COUNT];
SharedWord keys_pressed[PLAYER_COUNT];
SharedWord wah_level[PLAYER_COUNT];
