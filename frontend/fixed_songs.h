// The songs fixed for online play in the online.dat image: finding, fixing and unfixing them.
#pragma once
#include <cstdint>

#include "library/save_files.h"
#include "library/song_library.h"

// The songs an online server offers: the song table's songs that are fixed for online play, in
// table order, with the fixed entries' titles and artists. Main thread.
extern SongEntry online_songs[FIXED_SONG_COUNT];
extern int32_t online_songs_count;

// Byte sizes of a song's files, 0 for a file that does not open.
struct SongFileSizes {
  int32_t guitar;  // guitar.ogg
  int32_t song;    // song.ogg
  int32_t notes;   // notes.mid
};

// Measures guitar.ogg, song.ogg and notes.mid in folder (which ends in a separator). A size
// beyond 32 bits is stored as INT32_MAX.
SongFileSizes song_file_sizes(const char* folder);

// Whether a fixed entry in use has the song's title and artist (its sizes still to be compared).
bool fixed_title_matches(const SongEntry& song);

// 1 + the first fixed entry in use whose title, artist and three sizes equal the song's, or 0.
int32_t find_fixed_song(const SongEntry& song, const SongFileSizes& sizes);

// Fixes or unfixes the song whose current fixed entry is marked_index (1-based, 0 = none):
// a marked song's entry is freed; otherwise the first free entry takes the song. Marks the
// image for writing when it changed. Returns the new marked index (unchanged when every
// entry is taken).
int32_t toggle_fixed_song(const SongEntry& song, const SongFileSizes& sizes, int32_t marked_index);

// Fills online_songs: for each song of the table in order, each fixed entry in use and not yet
// taken whose title and artist equal the song's (file sizes are not compared) takes the song's
// folder; at most FIXED_SONG_COUNT songs.
void build_online_song_list();
