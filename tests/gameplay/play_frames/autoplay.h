// A perfect player for tests: plays one player's built chart on the scripted keyboard.
//
// Runs on the scripted input source's on-poll hook (main thread), so it sees what the judge
// sees when it polls: the judge rows of the previous frame. It holds the frets of the heads
// and sustains in the judging window, and strums once for each new row of strum heads as soon
// as it enters the window, holding then only the frets of the heads in the window.
// Link sd_scripted_input; the player must be on the keyboard (INPUT_KEYBOARD) with its key
// bindings, as the default settings have it.
#pragma once
#include <cstdint>

// Starts playing player p (0 or 1) from the next poll on; replaces scripted_input_on_poll.
void autoplay_start(int32_t p);
// Clears the hook and lets go of the player's fret and pick keys.
void autoplay_stop();
// Strums made since autoplay_start.
int32_t autoplay_strums();
