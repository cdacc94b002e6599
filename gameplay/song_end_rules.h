// When a song ends: a player's rock meter empty, the pause menu's exit confirmed, the online
// partner gone, or the program shutting down. Checked by the song worker on every pass.
#pragma once
#include <cstdint>

constexpr int32_t SONG_PLAYS_ON = -1;  // song_end_check: no end yet

// Ends the song when due: SONG_PLAYS_ON to play on, PLAY_STATE_RESULTS a player failed (results
// follow), PLAY_STATE_ABANDONED (shutdown, the pause menu's exit, or the online partner gone).
// Zeroes a failed player's meter and score; tells the partner when this side gives up.
int32_t song_end_check();

// Online, the partner gone or the link given up.
bool online_abandoned();
