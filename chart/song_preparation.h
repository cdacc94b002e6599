// The song chosen for play: its folder, how it is played, its chart read from notes.mid, and
// the hand-over to the song loading worker.
#pragma once
#include <cstdint>

#include "core/game_state.h"
#include "library/song_library.h"  // SONG_FOLDER_SIZE, the song table's folder field

// The folder of the song to play, with a trailing separator. The main thread writes it
// before it releases loader_start; the worker reads it.
extern char play_song_folder[SONG_FOLDER_SIZE];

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
