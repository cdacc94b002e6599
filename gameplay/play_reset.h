// The reset of the players, the session's play fields, the request words and the frame state
// before each song.
#pragma once

// Clears the per-song fields of both players and of the session before a song (worker thread).
void reset_play_state();
