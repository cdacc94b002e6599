// The band's sources summed into track 2 (song.ogg and the stems), each decoded ahead into its own
// buffer, and their sum; used by the song worker and the song selection's preview.
#pragma once
#include <cstdint>

#include "audio/song_tracks.h"

constexpr int32_t BAND_SOURCES_MAX = 1 + STEM_COUNT;

// The sources' decoded audio. Worker thread while a song plays; the preview between songs.
extern SongTrack band_tracks[BAND_SOURCES_MAX];

// Moves what all `count` sources hold (as much as out has room for) into out, summed in 32 bits
// into sum (TRACK_PCM_SAMPLES values of scratch) and clamped to 16 bits. out ends with the first
// source that ends, once all of that source is in it.
void sum_band(SongTrack* sources, int32_t count, SongTrack& out, int32_t* sum);

// The source to read next for sum_band: the one not ended that holds least, when it holds fewer
// than TRACK_LOW_WATER values; -1 when none is to be read.
int32_t band_source_to_read(const SongTrack* sources, int32_t count);
