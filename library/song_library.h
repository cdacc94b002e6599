// The song table: the walk of the songs folder that fills it, song.ini reading, and display order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/folder_listing.h"

constexpr int SONG_TABLE_SIZE = 512;
constexpr int FOLDER_LISTING_SIZE = 256;  // entries looked at per folder (songs folder or pack)
constexpr int SONG_FOLDER_SIZE = 256;
constexpr int SONG_TEXT_SIZE = 64;
constexpr int PACK_TITLE_SIZE = 32;

constexpr int32_t SONG_KEY_MISSING = -1;
constexpr int32_t PART_DIFFICULTY_MAX = 6;  // diff_guitar and diff_rhythm run 0..6
constexpr int32_t SONG_DELAY_LIMIT_MS = 60000;  // a delay beyond a minute either way is not read

// Keys of song.ini beyond name and artist, which song folders made for other games carry. Each
// is SONG_KEY_MISSING when the file does not give it (or gives a value out of range), but the
// delay, which may be negative and is 0 then.
struct SongKeys {
  int32_t preview_start_ms = SONG_KEY_MISSING;  // preview_start_time: where the list's preview starts
  int32_t lead_difficulty = SONG_KEY_MISSING;   // diff_guitar, 0..6 (-1 in the file: none)
  int32_t rhythm_difficulty = SONG_KEY_MISSING; // diff_rhythm, 0..6
  // delay, ms: how far the chart is shifted against the music (positive: the notes come later);
  // the play code applies it.
  int32_t delay_ms = 0;
};

// One song. Every text is zero-terminated and the bytes after its terminator are zero. The
// first 416 bytes are the listing fields; the extra song.ini keys follow them.
struct SongEntry {
  char folder[SONG_FOLDER_SIZE];     // songs folder, [pack folder, separator,] song folder, separator
  char name[SONG_TEXT_SIZE];         // song.ini "name", or "Unknown"
  char artist[SONG_TEXT_SIZE];       // song.ini "artist", or "Unknown"
  char pack_title[PACK_TITLE_SIZE];  // empty for a loose song
  SongKeys keys;
};
static_assert(offsetof(SongEntry, keys) == 416);
static_assert(offsetof(SongEntry, name) == 256);
static_assert(offsetof(SongEntry, artist) == 320);
static_assert(offsetof(SongEntry, pack_title) == 384);

// The table, plus one record after it that sort_song_list swaps through. Main thread writes;
// the song loading worker reads the selected entry's folder while a song plays.
extern SongEntry song_table[SONG_TABLE_SIZE + 1];
extern int32_t song_count;

// One frame of the scan's progress screen: a text and a percentage 0..100.
using ScanProgress = void (*)(const char* text, int percent);

// Rebuilds song_table from launch.songs_folder; song_count holds the result. progress, when not
// null, is shown before the walk and before each folder of the songs folder. The songs folder
// and each pack give their first FOLDER_LISTING_SIZE folders; a folder holding more prints
// one line naming it and the number left out.
void scan_song_folder(ScanProgress progress);

// Reads the "name" and "artist" keys of the song.ini at path into entry, and its extra keys
// into entry->keys (lines "key=value", spaces around either allowed, keys in any case). 0 when
// the file could be read (keys found or not), -1 otherwise.
int read_song_ini(const char* path, SongEntry* entry);

// Byte order of two zero-terminated texts: -1, 0 or 1. An empty text sorts after any other,
// and a text that is the start of the other compares equal.
int compare_song_text(const char* a, const char* b);

// Orders the first count records of list by pack title, then name, as the exchange sort
// does (each pair i < j compared, exchanged when i sorts after j). Records move through the
// spare record after song_table.
void sort_song_list(SongEntry* list, int count);
