// Reading and writing the three save files, and the life of a song's score entry.
#include "library/save_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/file_reading.h"
#include "library/options_file.h"

ScoresImage scores_image;
OnlineImage online_image;
ServerAccount own_server;
ServerAccount accounts[SERVER_ACCOUNT_COUNT + 1];

namespace {

constexpr int FILE_BLOCK = 2048;
constexpr int PATH_BUFFER = 1024;

// Images a load reads into first, so only a complete read replaces the live image.
SettingsImage settings_scratch;
ScoresImage scores_scratch;
OnlineImage online_scratch;

// Writes all of source in blocks of at most FILE_BLOCK bytes; false at a write that falls short.
bool write_blocks(FILE* f, const void* source, int32_t byte_count) {
  const auto* bytes = static_cast<const unsigned char*>(source);
  for (int32_t done = 0; done < byte_count;) {
    size_t block = static_cast<size_t>(byte_count - done < FILE_BLOCK ? byte_count - done : FILE_BLOCK);
    size_t wrote = std::fwrite(bytes + done, 1, block, f);
    done += static_cast<int32_t>(wrote);
    if (wrote < block) return false;
  }
  return true;
}

// Reads the file into scratch (which starts as a copy of image) and copies it over image
// only when the whole file was read. True on success.
bool load_image(const char* path, void* image, void* scratch, int32_t size) {
  std::memcpy(scratch, image, static_cast<size_t>(size));
  int32_t bytes = size;
  if (read_file(path, scratch, &bytes) != 0) return false;
  std::memcpy(image, scratch, static_cast<size_t>(size));
  return true;
}

// Texts read from a file end inside their fields, whatever the file held.
void terminate_online_texts() {
  online_image.server.name[sizeof online_image.server.name - 1] = 0;
  for (ServerAccount& a : online_image.accounts) a.name[sizeof a.name - 1] = 0;
  for (int k = 0; k < FIXED_SONG_COUNT; ++k) {
    online_image.fixed_names[k][sizeof online_image.fixed_names[k] - 1] = 0;
    online_image.fixed_artists[k][sizeof online_image.fixed_artists[k] - 1] = 0;
  }
}

// Place names likewise; titles and artists are 32-byte fields that are always compared
// within their size.
void terminate_place_names() {
  for (ScoreEntry& e : scores_image.entries) {
    for (auto& star_level : e.scores) {
      for (auto& places : star_level) {
        for (HallPlace& p : places) p.name[sizeof p.name - 1] = 0;
      }
    }
  }
}

bool is_dirty(const ScoreEntry& e) { return (static_cast<uint32_t>(e.entry_flags) >> 24) == 1; }

void clear_dirty(ScoreEntry& e) { e.entry_flags = static_cast<int32_t>(static_cast<uint32_t>(e.entry_flags) & SCORE_ENTRY_AGE); }

// Every used entry but `keep` one older; the age stops at its largest value short of the dirty byte.
void age_entries_except(int keep) {
  for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
    int32_t& flags = scores_image.entries[i].entry_flags;
    if (i == keep || flags < 0) continue;
    if ((static_cast<uint32_t>(flags) & SCORE_ENTRY_AGE) != SCORE_ENTRY_AGE) ++flags;
  }
}

// Copies a text into a zeroed field, cut to size bytes (not necessarily terminated).
void copy_field(char* field, size_t size, const char* src) {
  std::memset(field, 0, size);
  for (size_t i = 0; i < size && src[i]; ++i) field[i] = src[i];
}

constexpr int ENTRY_BYTES = static_cast<int>(sizeof(ScoreEntry));

// What a scores file on disk holds, read into `into` (whose bytes beyond the file's are left
// as they were). Returns the entries held in full, or -1 when the file does not open or is
// not taken: a file longer than the image is taken, cut to the image, only with the right
// magic; one of the image's length or shorter is taken whatever its magic.
int read_scores_file(ScoresImage* into) {
  long length = 0;
  FILE* f = open_measured_file(SCORES_FILE_NAME, &length);
  if (!f) return -1;
  const long wanted = length < SCORES_FILE_SIZE ? length : SCORES_FILE_SIZE;
  const size_t got = std::fread(into, 1, static_cast<size_t>(wanted), f);
  std::fclose(f);
  if (got != static_cast<size_t>(wanted)) return -1;
  if (length > SCORES_FILE_SIZE && into->magic != SAVE_MAGIC) return -1;
  const long held = (wanted - static_cast<long>(offsetof(ScoresImage, entries))) / ENTRY_BYTES;
  return held < 0 ? 0 : static_cast<int>(held);
}

// The image a save writes: the dirty entries from memory with their marks cleared, the others
// byte for byte as the file holds them (from memory where the file holds none).
void compose_scores(ScoresImage* out, int entries_held) {
  out->magic = SAVE_MAGIC;
  for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
    const ScoreEntry& e = scores_image.entries[i];
    if (is_dirty(e)) {
      out->entries[i] = e;
      clear_dirty(out->entries[i]);
    } else if (i >= entries_held) {
      out->entries[i] = e;
    }
  }
}

int save_scores() {
  const int held = read_scores_file(&scores_scratch);
  if (held < 0) {
    // No file to keep entries from: the whole image, dirty marks and all (they only make
    // those entries be written again at the next save).
    if (write_file(SCORES_FILE_NAME, &scores_image, SCORES_FILE_SIZE) != 0) {
      std::puts("fail1");
      return -1;
    }
  } else {
    compose_scores(&scores_scratch, held);
    if (write_file(SCORES_FILE_NAME, &scores_scratch, SCORES_FILE_SIZE) != 0) {
      std::puts("fail3");
      return -1;
    }
  }
  for (ScoreEntry& e : scores_image.entries) {
    if (is_dirty(e)) clear_dirty(e);
  }
  return 0;
}

// "<path>.tmp": the temporary file of path's atomic write; false when it does not fit.
bool temporary_name(char* temporary, const char* path) {
  int length = std::snprintf(temporary, PATH_BUFFER, "%s.tmp", path);
  return length > 0 && length < PATH_BUFFER;
}

// A save killed before its rename leaves its temporary file behind.
void remove_stray_temporaries() {
  char temporary[PATH_BUFFER];
  for (const char* name : {SETTINGS_FILE_NAME, SCORES_FILE_NAME, ONLINE_FILE_NAME, OPTIONS_FILE_NAME}) {
    if (temporary_name(temporary, name)) std::remove(temporary);
  }
}

}  // namespace

int read_file(const char* path, void* destination, int32_t* max_bytes) {
  long length = 0;
  FILE* f = open_measured_file(path, &length);
  if (!f) return -1;
  if (length > *max_bytes) {
    std::fclose(f);
    return 2;
  }
  auto* bytes = static_cast<unsigned char*>(destination);
  int32_t done = 0;
  while (done < *max_bytes) {
    size_t block = static_cast<size_t>(*max_bytes - done < FILE_BLOCK ? *max_bytes - done : FILE_BLOCK);
    size_t got = std::fread(bytes + done, 1, block, f);
    done += static_cast<int32_t>(got);
    if (got < FILE_BLOCK) break;
  }
  std::fclose(f);
  *max_bytes = done;
  return done >= length ? 0 : 1;
}

int write_file(const char* path, const void* source, int32_t byte_count) {
  char temporary[PATH_BUFFER];
  if (!temporary_name(temporary, path)) return -1;
  FILE* f = std::fopen(temporary, "wb");
  if (!f) {
    // A folder that is not ours to add files to may still hold a file that is ours to write.
    const bool refused = errno == EACCES || errno == EPERM;
    return refused && write_in_place(path, source, byte_count) ? 0 : -1;
  }
  bool written = write_blocks(f, source, byte_count);
  written = std::fflush(f) == 0 && written;
  written = sync_file(f) && written;
  written = std::fclose(f) == 0 && written;
  if (!written || !replace_file(temporary, path)) {
    std::remove(temporary);
    return 1;
  }
  return 0;
}

void init_save_images() {
  capture_settings();
  settings_image.audio_loop = 2;

  scores_image.magic = SAVE_MAGIC;
  for (ScoreEntry& e : scores_image.entries) e.entry_flags = SCORE_ENTRY_FREE;

  // The built-in accounts, live and in the image; online.dat may replace them afterwards.
  own_server = {0, DEFAULT_SERVER_PORT, "My Server"};
  for (int i = 0; i < SERVER_ACCOUNT_COUNT; ++i) {
    accounts[i] = {0, DEFAULT_SERVER_PORT, {}};
    std::snprintf(accounts[i].name, sizeof accounts[i].name, "Account %d", i + 1);
  }
  online_image.magic = ONLINE_MAGIC;
  online_image.server = own_server;
  std::memcpy(online_image.accounts, accounts, sizeof online_image.accounts);
  for (FixedSong& s : online_image.fixed_songs) s.in_use = 0;
}

int load_settings_and_scores() {
  if (!load_image(SETTINGS_FILE_NAME, &settings_image, &settings_scratch, SETTINGS_FILE_SIZE)) {
    session.save_data_missing |= SAVE_DATA_MISSING;
    return -1;
  }
  session.save_data_missing &= ~SAVE_DATA_MISSING;
  std::memcpy(&scores_scratch, &scores_image, sizeof scores_image);
  if (read_scores_file(&scores_scratch) >= 0) {
    std::memcpy(&scores_image, &scores_scratch, sizeof scores_image);
    terminate_place_names();
  }
  apply_settings();
  return 0;
}

void load_save_files() {
  remove_stray_temporaries();
  init_save_images();
  if (load_image(ONLINE_FILE_NAME, &online_image, &online_scratch, ONLINE_FILE_SIZE)) {
    terminate_online_texts();
    own_server = online_image.server;
    std::memcpy(accounts, online_image.accounts, sizeof online_image.accounts);
  }
  load_settings_and_scores();
}

int save_online_if_changed() {
  if (online_image.magic != 0) return 0;
  online_image.magic = ONLINE_MAGIC;
  online_image.server = own_server;
  std::memcpy(online_image.accounts, accounts, sizeof online_image.accounts);
  if (write_file(ONLINE_FILE_NAME, &online_image, ONLINE_FILE_SIZE) == 0) return 0;
  online_image.magic = 0;
  return -1;
}

int save_all() {
  capture_settings();
  if (write_file(SETTINGS_FILE_NAME, &settings_image, SETTINGS_FILE_SIZE) != 0) return -1;
  if (save_online_if_changed() != 0) return -1;
  if (save_scores() != 0) return -1;
  return save_options_file();
}

int find_score_entry(const char* title, const char* artist) {
  for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
    const ScoreEntry& e = scores_image.entries[i];
    if (e.entry_flags >= 0 && std::strncmp(e.title, title, SCORE_TEXT_SIZE) == 0 &&
        std::strncmp(e.artist, artist, SCORE_TEXT_SIZE) == 0)
      return i;
  }
  return -1;
}

int claim_score_entry(const char* title, const char* artist) {
  int chosen = find_score_entry(title, artist);
  if (chosen >= 0) return chosen;
  for (int i = 0; i < SCORE_ENTRY_COUNT && chosen < 0; ++i) {
    if (scores_image.entries[i].entry_flags < 0) chosen = i;
  }
  if (chosen < 0) {
    uint32_t oldest = 0;
    for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
      uint32_t key = static_cast<uint32_t>(scores_image.entries[i].entry_flags) & SCORE_ENTRY_OLDEST_KEY;
      if (chosen < 0 || key > oldest) {
        chosen = i;
        oldest = key;
      }
    }
  }
  age_entries_except(chosen);
  ScoreEntry& e = scores_image.entries[chosen];
  e.entry_flags = static_cast<int32_t>(SCORE_ENTRY_DIRTY);
  copy_field(e.title, sizeof e.title, title);
  copy_field(e.artist, sizeof e.artist, artist);
  std::memset(e.scores, 0, sizeof e.scores);
  return chosen;
}

void renew_score_entry(int entry) {
  if (entry < 0 || entry >= SCORE_ENTRY_COUNT) return;
  ScoreEntry& e = scores_image.entries[entry];
  if (e.entry_flags < 0 || (static_cast<uint32_t>(e.entry_flags) & SCORE_ENTRY_AGE) == 0) return;
  age_entries_except(entry);
  e.entry_flags = static_cast<int32_t>(SCORE_ENTRY_DIRTY);
}

int insert_score(int entry, int difficulty, int stars, uint32_t score, const char* initials) {
  if (entry < 0 || entry >= SCORE_ENTRY_COUNT || difficulty < 0 || difficulty >= HALL_DIFFICULTIES ||
      stars < HALL_MIN_STARS || stars >= HALL_MIN_STARS + HALL_STAR_LEVELS)
    return -1;
  ScoreEntry& e = scores_image.entries[entry];
  if (e.entry_flags < 0) return -1;
  HallPlace* places = e.scores[difficulty][stars - HALL_MIN_STARS];
  for (int k = 0; k < HALL_PLACES; ++k) {
    if (places[k].score >= score) continue;
    for (int m = HALL_PLACES - 1; m > k; --m) places[m] = places[m - 1];
    places[k].score = score;
    std::memset(places[k].name, 0, sizeof places[k].name);
    for (int c = 0; c < 3 && initials[c]; ++c) places[k].name[c] = initials[c];
    e.entry_flags = static_cast<int32_t>(static_cast<uint32_t>(e.entry_flags) | SCORE_ENTRY_DIRTY);
    return k;
  }
  return -1;
}
