// The song loading worker: opens a song's tracks, decodes and mixes them, serves the effect
// requests, feeds the audio device and decides when and how the song ends.
#pragma once
#include <cstdint>

#include "core/game_state.h"
#include "library/song_library.h"  // SONG_FOLDER_SIZE, the song table's folder field
#include "platform/os_threads.h"

constexpr int32_t TRACK_COUNT = 3;
constexpr int32_t MIX_CHUNK = 7680;         // 16-bit values per mixed chunk (3840 stereo frames)
constexpr int32_t TRACK_LOW_WATER = 16384;  // a track is decoded further while it holds fewer values
constexpr int32_t DECODE_READ_BYTES = 4096; // one ov_read into the scratch buffer
// A track is only read below the low-water mark, and one read of mono doubles at most to
// DECODE_READ_BYTES values, so a track never holds more than this.
constexpr int32_t TRACK_PCM_SAMPLES = TRACK_LOW_WATER + DECODE_READ_BYTES;
constexpr int32_t SILENT_SHIFT = 16;        // a track shifted this far is silent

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

// The folder of the song to play, with a trailing separator. The main thread writes it
// before it releases loader_start; the worker reads it.
extern char play_song_folder[SONG_FOLDER_SIZE];

// The thread function, created at start-up with a 1 MB stack. Serves one song per release
// of loader_start until session.worker_alive is 0.
DWORD song_worker(void* unused);

// Opens, seeks to 200 ms and closes the decoder once on each stream slot, fed with the
// built-in silent track, so that later opens find the decoder's tables ready.
void prime_decoders();

// Appends byte_count bytes of 16-bit audio with `channels` channels to destination as stereo.
// Returns the number of 16-bit values written: mono is doubled, stereo copied, others dropped.
int32_t convert_to_stereo(int16_t* destination, const uint8_t* source, int32_t byte_count,
                          int32_t channels);

// How each track enters the mix: right shift (SILENT_SHIFT = silent) and whammy boost 0..127.
struct MixShape {
  int32_t shift[TRACK_COUNT];
  int32_t whammy[TRACK_COUNT];  // whammy[1] is always 0: the backing song never bends
};

// The shape of the next chunk from the dividers, the players' mute words and whammy levels.
MixShape mix_shape();

// out[i] = the three tracks shifted, boosted and summed, clamped to 16 bits.
void mix_samples(int16_t* out, const int16_t* t1, const int16_t* t2, const int16_t* t3,
                 int32_t count, const MixShape& shape);

// Ends the song when due: -1 to play on, 0 a player failed (results follow), 1 abandoned
// (shutdown, the pause menu's exit, or the online partner gone). Zeroes a failed player's
// meter and score.
int32_t song_end_check();

// Starts the sounds gameplay asked for and updates the request words.
void serve_effect_requests();

// SongChoice.chart that asks for the chart of the level (chart_for_level on a scan).
constexpr int32_t CHART_OF_LEVEL = 0;
// prepare_song: the chart was read but holds no notes for player 1.
constexpr int32_t PREPARE_NO_NOTES = 1;

// What the song selection decides before play: the song and how it is played.
struct SongChoice {
  const char* folder;      // the song folder with a trailing separator
  int32_t rhythm_part;     // 1 plays the rhythm track (single player only)
  int32_t difficulty;      // DIFFICULTY_EASY .. DIFFICULTY_THREE_KEYS
  int32_t speed_quarters;  // 4 normal, 3 Training
  int32_t chart = CHART_OF_LEVEL;  // MIDI_EASY .. MIDI_EXPERT to load, as the selection named it
  int32_t chart_delay_ms = 0;      // song.ini's delay: how much later the chart runs than the music
};

// Fills the session and play_song_folder as the song selection does and reads the chart from
// the folder's notes.mid: the choice's chart, or with CHART_OF_LEVEL the chart its level names
// for the chosen part. Returns 0, PREPARE_NO_NOTES when that chart is empty, or -1 when
// notes.mid cannot be read or the folder name does not fit (the charts are then empty).
// Main thread.
int32_t prepare_song(const SongChoice& choice);

// Hands the prepared song to the worker: play_state 2, the song clock before its start, one
// release of loader_start. Main thread.
void start_song();
