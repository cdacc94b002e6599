// The scores and server-accounts file images, the live account table, and the three save files.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "library/settings_image.h"

// The files are raw images of these records on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

constexpr char SETTINGS_FILE_NAME[] = "strumdeck.dat";
constexpr char SCORES_FILE_NAME[] = "songs_score.dat";
constexpr char ONLINE_FILE_NAME[] = "online.dat";

constexpr int SCORES_FILE_SIZE = 54788;
constexpr int ONLINE_FILE_SIZE = 2468;
constexpr int32_t ONLINE_MAGIC = 113344;

constexpr int SCORE_ENTRY_COUNT = 128;
constexpr int HALL_DIFFICULTIES = 5;  // EASY, MEDIUM, HARD, EXPERT, 3 KEYS SPECIAL
constexpr int HALL_STAR_LEVELS = 3;   // 3, 4 and 5 stars
constexpr int HALL_MIN_STARS = 3;
constexpr int HALL_PLACES = 3;        // best first
constexpr int SCORE_TEXT_SIZE = 32;

constexpr int32_t SCORE_ENTRY_FREE = -1;
constexpr uint32_t SCORE_ENTRY_AGE = 0x00FFFFFF;
constexpr uint32_t SCORE_ENTRY_DIRTY = 0x01000000;  // changed since the last save
constexpr uint32_t SCORE_ENTRY_OLDEST_KEY = 0x80FFFFFF;

constexpr int SERVER_ACCOUNT_COUNT = 8;
constexpr int FIXED_SONG_COUNT = 16;
constexpr uint16_t DEFAULT_SERVER_PORT = 4298;

#pragma pack(push, 1)
// One place of a hall of fame.
struct HallPlace {
  uint32_t score;
  char name[4];  // three letters and a zero
};

// The hall of fame of one song, found by the first 32 bytes of its title and artist.
struct ScoreEntry {
  int32_t entry_flags;  // negative: free; else bits 0..23 age (0 newest), bits 24..31 = 1 when dirty
  char title[SCORE_TEXT_SIZE];
  char artist[SCORE_TEXT_SIZE];
  HallPlace scores[HALL_DIFFICULTIES][HALL_STAR_LEVELS][HALL_PLACES];
};

struct ScoresImage {
  uint32_t magic;  // SAVE_MAGIC; written, never tested
  ScoreEntry entries[SCORE_ENTRY_COUNT];
};

struct ServerAccount {
  uint32_t ip;  // IPv4, first octet in the most significant byte
  uint16_t port;
  char name[10];  // up to 9 characters and a zero
};

// A song fixed for online play: its slot's use and the byte sizes of its files (0 if absent).
struct FixedSong {
  int32_t in_use;
  int32_t guitar_size;
  int32_t song_size;
  int32_t notes_size;
};

struct OnlineImage {
  int32_t magic;  // ONLINE_MAGIC in the file; 0 in memory marks the image as changed
  ServerAccount server;
  ServerAccount accounts[SERVER_ACCOUNT_COUNT];
  uint8_t reserved[16];
  FixedSong fixed_songs[FIXED_SONG_COUNT];
  char fixed_names[FIXED_SONG_COUNT][64];
  char fixed_artists[FIXED_SONG_COUNT][64];
};
#pragma pack(pop)

static_assert(sizeof(HallPlace) == 8);
static_assert(sizeof(ScoreEntry) == 428);
static_assert(offsetof(ScoreEntry, title) == 4);
static_assert(offsetof(ScoreEntry, artist) == 36);
static_assert(offsetof(ScoreEntry, scores) == 68);
static_assert(offsetof(ScoreEntry, scores[1]) == 68 + 72);
static_assert(offsetof(ScoreEntry, scores[0][1]) == 68 + 24);
static_assert(offsetof(ScoreEntry, scores[0][0][1]) == 68 + 8);
static_assert(sizeof(ScoresImage) == SCORES_FILE_SIZE);
static_assert(offsetof(ScoresImage, entries) == 4);
static_assert(sizeof(ServerAccount) == 16);
static_assert(offsetof(ServerAccount, port) == 4);
static_assert(offsetof(ServerAccount, name) == 6);
static_assert(sizeof(FixedSong) == 16);
static_assert(sizeof(OnlineImage) == ONLINE_FILE_SIZE);
static_assert(offsetof(OnlineImage, server) == 4);
static_assert(offsetof(OnlineImage, accounts) == 20);
static_assert(offsetof(OnlineImage, reserved) == 148);
static_assert(offsetof(OnlineImage, fixed_songs) == 164);
static_assert(offsetof(OnlineImage, fixed_names) == 420);
static_assert(offsetof(OnlineImage, fixed_artists) == 1444);

// The file images; main thread only.
extern ScoresImage scores_image;
extern OnlineImage online_image;

// The live account table the accounts screen edits; online_image takes a copy when saved.
// accounts[SERVER_ACCOUNT_COUNT] is that screen's working copy of own_server.
extern ServerAccount own_server;
extern ServerAccount accounts[SERVER_ACCOUNT_COUNT + 1];

// Reads the file at path into destination. -1: it does not open; 2: it is longer than
// *max_bytes (nothing read); 0: read whole; 1: fewer bytes came than its length.
// *max_bytes becomes the number of bytes read.
int read_file(const char* path, void* destination, int32_t* max_bytes);

// Replaces the file at path with byte_count bytes of source, through a temporary file in the
// same folder ("<path>.tmp") renamed over it, so a failed or killed write leaves the old file.
// Where the folder refuses a new file (no right to add one), an existing file is written in
// place instead. 0:
// written; -1: neither the temporary file nor the file in place could be written; 1: a
// write, flush or the rename failed.
int write_file(const char* path, const void* source, int32_t byte_count);

// Fills the three images from the defaults, and the live account table with the built-in
// accounts; runs before any save file is read.
void init_save_images();

// The settings file, then (only when it was read) the scores file and apply_settings; sets or
// clears SAVE_DATA_MISSING in session.save_data_missing. 0 when the settings were read, else -1.
// A scores file longer than its image still gives its 128 entries when its magic is right; a
// shorter one replaces the start of the image.
int load_settings_and_scores();

// Start-up: removes the temporary files an interrupted save left, init_save_images,
// online.dat (its accounts replace the built-in ones), then load_settings_and_scores. Runs
// once the program folder is known, before the command line.
void load_save_files();

// Writes online.dat from own_server and accounts when online_image is marked changed (magic 0).
// 0 when written or nothing to do, -1 when the write failed (the image stays marked).
int save_online_if_changed();

// Settings, then online.dat when changed, then the scores file: a whole new image with the
// dirty entries from memory and the others as the file holds them; then the options file
// (library/options_file.h). 0 on success, -1 on the first failure (what was not written stays
// marked in memory).
int save_all();

// The used score entry of a song, by the first 32 bytes of title and artist; -1 if none.
int find_score_entry(const char* title, const char* artist);

// The song's score entry: the one found, else a fresh one (first free, else the oldest) with
// every other used entry one older. A fresh entry is dirty, age 0, with an empty hall.
int claim_score_entry(const char* title, const char* artist);

// Makes a used entry the newest (age 0, dirty), the others one older, unless its age is 0.
void renew_score_entry(int entry);

// Enters score into the places of (difficulty 0..4, stars 3..5) of a used entry: at the first
// place holding less (equal scores stay above), lower places move down, and the entry is dirty.
// Returns the place 0..2, or -1 when no place was taken or an argument is out of range.
int insert_score(int entry, int difficulty, int stars, uint32_t score, const char* initials);
