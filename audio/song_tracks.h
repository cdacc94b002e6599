// The decoded tracks of the song playing, their sizes, the stems summed into track 2, and the
// flags the worker raises while it opens or closes them.
#pragma once
#include <cstdint>

#include "core/game_state.h"

constexpr int32_t TRACK_COUNT = 3;
constexpr int32_t MIX_CHUNK = 7680;         // 16-bit values per mixed chunk (3840 stereo frames)
constexpr int32_t TRACK_LOW_WATER = 16384;  // a track is decoded further while it holds fewer values
constexpr int32_t DECODE_READ_BYTES = 4096; // one ov_read into the scratch buffer
// A track is only read below the low-water mark, and one read of mono doubles at most to
// DECODE_READ_BYTES values, so a track never holds more than this.
constexpr int32_t TRACK_PCM_SAMPLES = TRACK_LOW_WATER + DECODE_READ_BYTES;

// Stream slots of tracks 1, 2 and 3.
constexpr int32_t TRACK_STREAM_SLOT[TRACK_COUNT] = {0, 2, 1};

// Stems of the band that song folders made for other games keep beside (or instead of)
// song.ogg. Those present are decoded each on its own stream slot and summed with song.ogg,
// clamped to 16 bits, into track 2; a stem that does not open is left out with one line on
// standard output.
constexpr int32_t STEM_COUNT = 9;
constexpr const char* STEM_FILES[STEM_COUNT] = {"drums.ogg",  "drums_1.ogg", "drums_2.ogg",
                                                "drums_3.ogg", "drums_4.ogg", "bass.ogg",
                                                "keys.ogg",   "vocals.ogg",  "crowd.ogg"};

// What track 2 is summed from while a song plays: song.ogg (when present) and the stems that
// opened; 0 when track 2 is a single file as the tracks table gives it. Written by the worker.
extern SharedWord band_sources;

extern SharedWord loading_busy;    // worker: 1 while it reads files itself or opens or closes decoders
extern SharedWord tracks_closing;  // worker: 1 while it closes the decoders at the end of a song

// The decoded tracks of the song playing, 16-bit stereo interleaved. Worker thread while a
// song plays; the song selection's preview uses them between songs.
struct SongTrack {
  int16_t pcm[TRACK_PCM_SAMPLES];
  int32_t fill;   // 16-bit values in pcm
  int32_t ended;  // 1 once the decoder reached the end of the track
};
extern SongTrack song_tracks[TRACK_COUNT];

// Opens, seeks to 200 ms and closes the decoder once on each stream slot, fed with the
// built-in silent track, so that later opens find the decoder's tables ready.
void prime_decoders();
