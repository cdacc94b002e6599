// The songs folder walk, song.ini and title.txt reading, and the display order of the song table.
#include "library/song_library.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/file_reading.h"
#include "core/game_state.h"

SongEntry song_table[SONG_TABLE_SIZE + 1];
int32_t song_count = 0;

namespace {

constexpr char SCAN_TEXT[] = "Reading from Disk...";
constexpr int READ_BLOCK = 2048;
// Any folder plus any listed name fits; longer paths are never composed.
constexpr int PATH_BUFFER = SONGS_FOLDER_SIZE + 2 * LISTING_NAME_SIZE + 16;

// Listings of the songs folder and of the pack being walked.
FolderRecord top_listing[FOLDER_LISTING_SIZE];
FolderRecord pack_listing[FOLDER_LISTING_SIZE];

// Copies src into a zeroed field of size bytes, cut to size - 1 characters.
void set_text(char* field, size_t size, const char* src) {
  std::memset(field, 0, size);
  size_t n = std::strlen(src);
  std::memcpy(field, src, n < size ? n : size - 1);
}

// States of a key matcher in read_song_ini: 0..key length-1 = characters matched.
constexpr int MATCH_WAIT_EQUALS = 32;
constexpr int MATCH_COPY = 64;       // state - MATCH_COPY = next position in the field
constexpr int MATCH_COPY_END = 127;  // field full: further characters dropped
constexpr int MATCH_DONE = -1;       // value taken; later occurrences of the key are ignored

struct KeyMatcher {
  const char* key;
  int length;
  int state;
  char* field;
};

bool is_line_end(unsigned char c) { return c < 32 && c != '\t'; }

// Step of a matcher still looking for its key; completing the key resets the other matcher.
void match_key(KeyMatcher& m, KeyMatcher& other, unsigned char c) {
  if (m.state == MATCH_DONE) return;
  if (c != static_cast<unsigned char>(m.key[m.state])) {
    m.state = 0;
    return;
  }
  if (++m.state < m.length) return;
  m.state = MATCH_WAIT_EQUALS;
  if (other.state != MATCH_DONE) other.state = 0;
}

// Step of a matcher that has found its key: wait for "=", then copy the value.
void take_value(KeyMatcher& m, unsigned char c) {
  if (m.state == MATCH_WAIT_EQUALS) {
    if (c != '=') return;
    m.state = MATCH_COPY;
    std::memset(m.field, 0, SONG_TEXT_SIZE);
    return;
  }
  if (m.state < MATCH_COPY || m.state >= MATCH_COPY_END || c < ' ') return;
  m.field[m.state - MATCH_COPY] = static_cast<char>(c);
  m.field[m.state - MATCH_COPY + 1] = 0;
  ++m.state;
}

// One character through both matchers; artist is m[0], name m[1].
void feed_matchers(KeyMatcher* m, unsigned char c) {
  if (is_line_end(c)) {
    for (int k = 0; k < 2; ++k) {
      if (m[k].state >= MATCH_COPY) m[k].state = MATCH_DONE;
      else if (m[k].state != MATCH_DONE) m[k].state = 0;
    }
    return;
  }
  if (m[0].state < MATCH_WAIT_EQUALS && m[1].state < MATCH_WAIT_EQUALS) {
    match_key(m[0], m[1], c);
    if (m[0].state < MATCH_WAIT_EQUALS) match_key(m[1], m[0], c);
    return;
  }
  take_value(m[0], c);
  take_value(m[1], c);
}

// One line of song.ini as the extra keys read it, cut at LINE_KEEP characters.
constexpr int LINE_KEEP = 64;
struct IniLine {
  char text[LINE_KEEP + 1];
  int length;
  bool delay_read;  // a valid delay line came: later ones are ignored
};

bool is_space(char c) { return c == ' ' || c == '\t'; }

// "key = value" with a decimal value in min..max (max >= -min): true, with the value in *out.
bool key_value(const IniLine& line, const char* key, int32_t min, int32_t max, int32_t* out) {
  const char* p = line.text;
  while (is_space(*p)) ++p;
  const size_t key_length = std::strlen(key);
  if (strncasecmp(p, key, key_length) != 0) return false;
  p += key_length;
  while (is_space(*p)) ++p;
  if (*p++ != '=') return false;
  while (is_space(*p)) ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return false;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > max) return false;
  }
  while (is_space(*p)) ++p;
  if (*p != 0) return false;
  if (negative) value = -value;
  if (value < min) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// Takes the extra keys from one complete line; the first valid line of each key counts.
void read_line_keys(IniLine& line, SongKeys& keys) {
  struct Key {
    const char* name;
    int32_t* field;
    int32_t min, max;
  };
  const Key wanted[] = {{"preview_start_time", &keys.preview_start_ms, 0, INT32_MAX},
                        {"diff_guitar", &keys.lead_difficulty, -1, PART_DIFFICULTY_MAX},
                        {"diff_rhythm", &keys.rhythm_difficulty, -1, PART_DIFFICULTY_MAX}};
  for (const Key& k : wanted) {
    int32_t value = SONG_KEY_MISSING;
    if (*k.field == SONG_KEY_MISSING && key_value(line, k.name, k.min, k.max, &value))
      *k.field = value;  // -1 "none" reads as missing too
  }
  if (!line.delay_read)
    line.delay_read = key_value(line, "delay", -SONG_DELAY_LIMIT_MS, SONG_DELAY_LIMIT_MS, &keys.delay_ms);
}

void feed_line(IniLine& line, SongKeys& keys, unsigned char c) {
  if (is_line_end(c)) {
    line.text[line.length] = 0;
    if (line.length > 0) read_line_keys(line, keys);
    line.length = 0;
    return;
  }
  if (line.length < LINE_KEEP) line.text[line.length++] = static_cast<char>(c);
}

// The pack's display title: the first line of its title.txt, else the folder name.
void read_pack_title(const char* pack, char* title) {
  set_text(title, PACK_TITLE_SIZE, pack);
  char path[PATH_BUFFER];
  std::snprintf(path, sizeof path, "%s%s%ctitle.txt", launch.songs_folder, pack, launch.path_separator);
  FILE* f = open_regular_file(path);
  if (!f) return;
  char line[PACK_TITLE_SIZE] = {};
  int n = 0;
  for (int c; n < PACK_TITLE_SIZE - 1 && (c = std::fgetc(f)) != EOF && !is_line_end(static_cast<unsigned char>(c));)
    line[n++] = static_cast<char>(c);
  std::fclose(f);
  if (n > 0) std::memcpy(title, line, sizeof line);
}

bool is_pack_name(const char* name) {
  return std::strncmp(name, "pack", 4) == 0 || std::strncmp(name, "PACK", 4) == 0;
}

// Fills the next free entry with the song folder `name` (inside `pack` when not null) and
// counts it when its song.ini reads. Returns true once the table is full.
bool add_song(const char* pack, const char* name, const char* pack_title) {
  SongEntry& e = song_table[song_count];
  e = SongEntry{};
  const char sep = launch.path_separator;
  int length = pack ? std::snprintf(e.folder, sizeof e.folder, "%s%s%c%s%c", launch.songs_folder, pack, sep, name, sep)
                    : std::snprintf(e.folder, sizeof e.folder, "%s%s%c", launch.songs_folder, name, sep);
  set_text(e.pack_title, sizeof e.pack_title, pack_title);
  // A folder cut to its field names some other path: the song counts as one without song.ini.
  if (length < 0 || length >= static_cast<int>(sizeof e.folder)) return false;
  char ini[PATH_BUFFER];
  std::snprintf(ini, sizeof ini, "%ssong.ini", e.folder);
  if (read_song_ini(ini, &e) != 0) return false;
  return ++song_count >= SONG_TABLE_SIZE;
}

// list_folder of folders into a listing buffer, with one line on standard output when the
// folder holds more than the buffer takes.
int list_song_folders(const char* path, FolderRecord* records) {
  int left_out = 0;
  int n = list_folder(path, LIST_FOLDERS, records, FOLDER_LISTING_SIZE, &left_out);
  if (left_out > 0) {
    std::printf("Only %d folders of %s listed, %d left out\n", FOLDER_LISTING_SIZE, path, left_out);
    std::fflush(stdout);
  }
  return n;
}

// Adds the songs of one pack folder; true once the table is full.
bool add_pack(const char* pack) {
  char path[PATH_BUFFER];
  int length = std::snprintf(path, sizeof path, "%s%s%c", launch.songs_folder, pack, launch.path_separator);
  if (length < 0 || length >= static_cast<int>(sizeof path)) return false;
  int m = list_song_folders(path, pack_listing);
  if (m == 0) return false;
  char title[PACK_TITLE_SIZE];
  read_pack_title(pack, title);
  for (int j = 0; j < m; ++j) {
    if (add_song(pack, pack_listing[j].name, title)) return true;
  }
  return false;
}

}  // namespace

int read_song_ini(const char* path, SongEntry* entry) {
  FILE* f = open_regular_file(path);
  if (!f) return -1;
  KeyMatcher m[2] = {{"artist", 6, 0, entry->artist}, {"name", 4, 0, entry->name}};
  entry->keys = SongKeys{};
  IniLine line{};
  unsigned char block[READ_BLOCK];
  bool at_end = false;
  while (!at_end) {
    size_t got = std::fread(block, 1, sizeof block, f);
    for (size_t i = 0; i < got; ++i) {
      if (block[i] == 0) {
        at_end = true;
        break;
      }
      feed_matchers(m, block[i]);
      feed_line(line, entry->keys, block[i]);
    }
    if (got < sizeof block) at_end = true;
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return -1;
  feed_line(line, entry->keys, '\n');  // a last line without its line end

  for (KeyMatcher& k : m) {
    if (k.state >= MATCH_COPY) k.state = MATCH_DONE;
  }
  bool artist_found = m[0].state == MATCH_DONE;
  bool name_found = m[1].state == MATCH_DONE;
  if (artist_found && !name_found) set_text(entry->name, sizeof entry->name, "Unknown");
  if (name_found && !artist_found) set_text(entry->artist, sizeof entry->artist, "Unknown");
  return 0;
}

void scan_song_folder(ScanProgress progress) {
  song_count = 0;
  if (progress) progress(SCAN_TEXT, 0);
  int n = list_song_folders(launch.songs_folder, top_listing);
  for (int i = 0; i < n; ++i) {
    if (progress) progress(SCAN_TEXT, i * 100 / n);
    const char* name = top_listing[i].name;
    bool full = is_pack_name(name) ? add_pack(name) : add_song(nullptr, name, "");
    if (full) return;
  }
}

int compare_song_text(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  if (x[0] == 0) return y[0] == 0 ? 0 : 1;
  if (y[0] == 0) return -1;
  for (size_t i = 0;; ++i) {
    if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
    if (x[i + 1] == 0 || y[i + 1] == 0) return 0;
  }
}

void sort_song_list(SongEntry* list, int count) {
  if (count > SONG_TABLE_SIZE) count = SONG_TABLE_SIZE;  // no list is longer than the table
  // The exchange sort runs on record numbers (order[k]: the record that ends at k), so an
  // exchange moves two numbers instead of three whole records; the records then move once.
  uint16_t order[SONG_TABLE_SIZE];
  for (int k = 0; k < count; ++k) order[k] = static_cast<uint16_t>(k);
  for (int i = 0; i < count - 1; ++i) {
    for (int j = i + 1; j < count; ++j) {
      const SongEntry& a = list[order[i]];
      const SongEntry& b = list[order[j]];
      int c = compare_song_text(a.pack_title, b.pack_title);
      if (c == 0) c = compare_song_text(a.name, b.name);
      if (c != 1) continue;
      uint16_t t = order[i];
      order[i] = order[j];
      order[j] = t;
    }
  }
  // Each cycle of the permutation goes round once through the spare record.
  SongEntry& spare = song_table[SONG_TABLE_SIZE];
  for (int start = 0; start < count; ++start) {
    if (order[start] == start) continue;
    spare = list[start];
    int k = start;
    while (order[k] != start) {
      int from = order[k];
      list[k] = list[from];
      order[k] = static_cast<uint16_t>(k);
      k = from;
    }
    list[k] = spare;
    order[k] = static_cast<uint16_t>(k);
  }
}
