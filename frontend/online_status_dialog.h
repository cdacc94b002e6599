// The dialog shown while one machine waits for the other: the link's status, the partner's name
// and the song the server is choosing.
#pragma once
#include <cstdint>

#include "online/link_packets.h"

// One frame of the dialog without its end: draw, both polls; 1 when the player asked to leave.
int32_t online_status_frame(int32_t on_panel, const char* message, SongMessage* choice);

// Draws one frame of the dialog and ends it (one event polled, under event_lock while a song
// is loaded; 20 ms; present). on_panel 1 draws on the common panel, 0 on plain black (during
// play, when the panel's textures are not loaded). choice, when given, is the last song
// message the server announced; it is dropped (its kind set to 0) while the link is offline.
// Returns 1 when the player asked to leave (Escape, F2 or pad fret 2), else 0.
int32_t online_status_dialog(int32_t on_panel, const char* message, SongMessage* choice);
