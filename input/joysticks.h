// The joystick handles opened at start-up.
#pragma once
#include <cstdint>

struct _SDL_Joystick;
extern int32_t joystick_count;          // from SDL_NumJoysticks; main thread only
extern _SDL_Joystick* joysticks[2];     // SDL indices 0 and 1, null when absent

// Opens joysticks 0 and 1, forces player 1 to the keyboard when there is none.
void open_joysticks();
void close_joysticks();
