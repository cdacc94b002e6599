// The song list's order and layout, the choice rows and the hall of fame letters.
#include "tests/player/menu_route.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr size_t TEXT_MAX = 63;
constexpr size_t PACK_TITLE_MAX = 31;
constexpr int LIST_LINES = 8;
constexpr int LIST_TOP = 16, LINE_HEIGHT = 50;
constexpr int SONGS_ABOVE_HIGHLIGHT = 4;

// Sub-folders in the order the folder listing gives them (the order the game scans them in).
std::vector<std::string> sub_folders(const fs::path& folder) {
  // Left unsorted, because the final place of songs that compare equal depends on this order. A
  // folder that cannot be opened gives an empty list.
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    std::error_code error;
    if (name[0] != '.' && fs::is_directory(folder / name, error)) names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The first value of each key; a line's key may stand anywhere before its "=".
bool read_song_ini(const fs::path& file, ListedSong& song) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bool have_name = false, have_artist = false;
  std::string line;
  while (std::getline(in, line)) {
    // The word that stands first decides: "artist = My name" is an artist line.
    const size_t n = line.find("name"), a = line.find("artist");
    const bool is_artist = a != std::string::npos && (n == std::string::npos || a < n);
    const size_t key = is_artist ? a : n;
    if (key == std::string::npos || (is_artist ? have_artist : have_name)) continue;
    const size_t equals = line.find('=', key);
    if (equals == std::string::npos) continue;
    std::string value;
    // Dropping control characters removes the carriage return of a CRLF line; a space after the
    // "=" stays and counts in the sorting.
    for (char c : line.substr(equals + 1))
      if (static_cast<unsigned char>(c) >= ' ' && value.size() < TEXT_MAX) value += c;
    (is_artist ? song.artist : song.name) = value;
    (is_artist ? have_artist : have_name) = true;
  }
  // One key alone fills in the other with "Unknown"; with neither, both stay empty and the song is
  // still listed.
  if (have_name != have_artist) (have_name ? song.artist : song.name) = "Unknown";
  return true;
}

std::string pack_title(const fs::path& pack) {
  std::string title;
  std::ifstream in(pack / "title.txt", std::ios::binary);
  char c;
  while (in.get(c) && title.size() < PACK_TITLE_MAX && (static_cast<unsigned char>(c) >= ' ' || c == '\t')) title += c;
  return title.empty() ? pack.filename().string().substr(0, PACK_TITLE_MAX) : title;
}

// Empty texts sort last; a text that begins another compares equal to it.
int compare_text(const std::string& a, const std::string& b) {
  if (a.empty()) return b.empty() ? 0 : 1;
  if (b.empty()) return -1;
  // "Demo" equals both "Demo 1" and "Demo 2" although these two differ, so this is no valid
  // ordering for std::sort, and the result depends on the order of the comparisons.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

// Only these two spellings count: a folder named "Pack1" is read as a song.
bool is_pack(const std::string& name) { return name.rfind("pack", 0) == 0 || name.rfind("PACK", 0) == 0; }

}  // namespace

std::vector<ListedSong> list_songs(const fs::path& songs_folder) {
  std::vector<ListedSong> songs;
  auto add = [&songs](const fs::path& folder, const std::string& pack) {
    ListedSong s;
    s.folder = folder;
    s.pack_title = pack;
    if (read_song_ini(folder / "song.ini", s)) songs.push_back(s);
  };
  for (const std::string& name : sub_folders(songs_folder)) {
    if (!is_pack(name)) {
      add(songs_folder / name, "");
      continue;
    }
    const std::string title = pack_title(songs_folder / name);
    for (const std::string& song : sub_folders(songs_folder / name)) add(songs_folder / name / song, title);
  }
  // The game's exchange sort, so that songs comparing equal keep its order too.
  for (size_t i = 0; i + 1 < songs.size(); ++i)
    for (size_t j = i + 1; j < songs.size(); ++j) {
      // Songs outside the packs have an empty pack title and so compare after those in a pack.
      int c = compare_text(songs[i].pack_title, songs[j].pack_title);
      if (c == 0) c = compare_text(songs[i].name, songs[j].name);
      if (c == 1) std::swap(songs[i], songs[j]);
    }
  return songs;
}

// Compares only the last two parts of the path, so a songs folder written another way still
// matches, while the same folder name in two differently named packs stays apart.
int song_index(const std::vector<ListedSong>& songs, const fs::path& folder) {
  for (size_t i = 0; i < songs.size(); ++i)
    if (songs[i].folder.filename() == folder.filename() &&
        songs[i].folder.parent_path().filename() == folder.parent_path().filename())
      return static_cast<int>(i);
  return -1;
}

int title_line_y(const std::vector<ListedSong>& songs, int highlighted) {
  int line = 0;
  for (int i = std::max(0, highlighted - SONGS_ABOVE_HIGHLIGHT); i < static_cast<int>(songs.size()); ++i) {
    if (i == 0) ++line;  // the device line
    if ((i == 0 && !songs[i].pack_title.empty()) || (i > 0 && songs[i].pack_title != songs[i - 1].pack_title))
      ++line;
    if (line >= LIST_LINES) return -1;
    if (i == highlighted) return LIST_TOP + LINE_HEIGHT * line;
    ++line;
  }
  return -1;
}

// Each part has eight bits of the mask, and only the difficulties present take a row: with EASY
// there and the next one missing, the one after that is on row 1.
int difficulty_row(uint32_t part_mask, int part, Difficulty d) {
  const uint32_t bits = part_mask >> (8 * part);
  if (!((bits >> d) & 1)) return -1;
  int row = 0;
  for (int below = EASY; below < d; ++below) row += (bits >> below) & 1;
  return row;
}

std::vector<std::vector<bool>> name_steps(const std::string& from, const std::string& to) {
  // The ring: space, "A" to "Z"; Down steps forwards, Up backwards.
  constexpr int RING = 27;
  auto place = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0; };
  std::vector<std::vector<bool>> steps;
  for (size_t i = 0; i < to.size(); ++i) {
    // A position beyond the end of from starts at "A". Adding RING keeps the remainder from going
    // negative. "A" to "Y" is 24 steps forwards, so three Up steps are chosen, through space and
    // "Z".
    const int forwards = (place(to[i]) - place(i < from.size() ? from[i] : 'A') + RING) % RING;
    steps.push_back(forwards <= RING - forwards ? std::vector<bool>(forwards, true)
                                                : std::vector<bool>(RING - forwards, false));
  }
  return steps;
}
