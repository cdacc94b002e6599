// The dialog shown while one machine waits for the other to start a song.
#pragma once

// Draws one frame of the waiting dialog with its text and polls one event under event_lock.
// Returns 1 when the player leaves the dialog, 0 to keep waiting.
int online_wait_dialog(const char* text);
