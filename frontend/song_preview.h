// The song selection's preview: the highlighted song played from its preview start (30 s unless
// its song.ini says otherwise) while the list is shown.
#pragma once

#include "frontend/song_selection.h"

// Plays the highlighted song of screen from its preview start until it ends or song_preview_input stops it,
// presenting the list with "Playing..." after every hand-over to the device. When a track does
// not open or decode, prints why (once for the same song in a row) and returns at once. The
// decoders and the audio device are closed again on return; song_preview_over says what next.
void run_song_preview(SongSelect& screen);
