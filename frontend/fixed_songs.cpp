// Finding, fixing and unfixing the online songs of the online.dat image.
#include "frontend/fixed_songs.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/file_reading.h"
#include "library/save_files.h"
#include "library/song_library.h"

// Keeps the table of fixed songs inside online_image and matches library songs against it. Entry k
// is spread over three parallel arrays (fixed_songs, fixed_names, fixed_artists), so they must be
// read and written under the same index. Callers see that index plus one, with 0 for none.
// online_songs holds copies, so an entry fixed or freed later shows there only after
// build_online_song_list runs again.
SongEntry online_songs[FIXED_SONG_COUNT];
int32_t online_songs_count = 0;

namespace {

// Folder and name are joined without a separator. A size of 0 stands both for an empty file and
// for one that does not open.
int32_t file_size(const char* folder, const char* name) {
  char path[SONG_FOLDER_SIZE + 16];
  std::snprintf(path, sizeof path, "%s%s", folder, name);
  long length = 0;
  std::FILE* file = open_measured_file(path, &length);
  if (!file) return 0;
  std::fclose(file);
  return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

// The comparison stops at SONG_TEXT_SIZE bytes, so a text that fills its field without a
// terminator is not read past its end.
bool same_texts(int32_t entry, const SongEntry& song) {
  return std::strncmp(online_image.fixed_names[entry], song.name, SONG_TEXT_SIZE) == 0 &&
         std::strncmp(online_image.fixed_artists[entry], song.artist, SONG_TEXT_SIZE) == 0;
}

bool same_song(int32_t entry, const SongEntry& song, const SongFileSizes& sizes) {
  const FixedSong& fixed = online_image.fixed_songs[entry];
  return fixed.in_use == 1 && fixed.guitar_size == sizes.guitar && fixed.song_size == sizes.song &&
         fixed.notes_size == sizes.notes && same_texts(entry, song);
}

// Copies a song text (at most 64 bytes, terminated or not) into a 64-byte field, zero-filled
// and always terminated.
void copy_text(char (&field)[SONG_TEXT_SIZE], const char* text) {
  // At most 63 of the 64 bytes are copied over the zeros, so the last byte stays the terminator.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, strnlen(text, SONG_TEXT_SIZE - 1));
}

// The caller must check that online_songs has room; there is no bound here.
void append_online_song(const SongEntry& song, int32_t entry) {
  SongEntry& listed = online_songs[online_songs_count++];
  listed = SongEntry{};
  std::memcpy(listed.folder, song.folder, sizeof listed.folder);
  copy_text(listed.name, online_image.fixed_names[entry]);
  copy_text(listed.artist, online_image.fixed_artists[entry]);
  listed.keys = song.keys;
}

}  // namespace

static_assert(sizeof(online_image.fixed_names[0]) == SONG_TEXT_SIZE);

SongFileSizes song_file_sizes(const char* folder) {
  return {file_size(folder, "guitar.ogg"), file_size(folder, "song.ogg"),
          file_size(folder, "notes.mid")};
}

bool fixed_title_matches(const SongEntry& song) {
  for (int32_t k = 0; k < FIXED_SONG_COUNT; ++k) {
    if (online_image.fixed_songs[k].in_use == 1 && same_texts(k, song)) return true;
  }
  return false;
}

int32_t find_fixed_song(const SongEntry& song, const SongFileSizes& sizes) {
  for (int32_t k = 0; k < FIXED_SONG_COUNT; ++k) {
    if (same_song(k, song, sizes)) return k + 1;
  }
  return 0;
}

int32_t toggle_fixed_song(const SongEntry& song, const SongFileSizes& sizes, int32_t marked_index) {
  if (marked_index >= 1 && marked_index <= FIXED_SONG_COUNT) {
    online_image.fixed_songs[marked_index - 1].in_use = 0;
    online_image.magic = 0;
    return 0;
  }
  for (int32_t k = 0; k < FIXED_SONG_COUNT; ++k) {
    FixedSong& fixed = online_image.fixed_songs[k];
    // Any nonzero in_use blocks reuse, while the searches accept only 1.
    if (fixed.in_use != 0) continue;
    fixed = {1, sizes.guitar, sizes.song, sizes.notes};
    copy_text(online_image.fixed_names[k], song.name);
    copy_text(online_image.fixed_artists[k], song.artist);
    online_image.magic = 0;
    return k + 1;
  }
  return marked_index;
}

void build_online_song_list() {
  bool taken[FIXED_SONG_COUNT] = {};
  online_songs_count = 0;
  for (int32_t i = 0; i < song_count && i < SONG_TABLE_SIZE; ++i) {
    for (int32_t k = 0; k < FIXED_SONG_COUNT && online_songs_count < FIXED_SONG_COUNT; ++k) {
      // One song can take several entries: if entries 2 and 5 carry the same texts, the first
      // matching table song is listed for both and a later duplicate gets neither.
      if (online_image.fixed_songs[k].in_use != 1 || taken[k] || !same_texts(k, song_table[i])) continue;
      append_online_song(song_table[i], k);
      taken[k] = true;
    }
  }
}
