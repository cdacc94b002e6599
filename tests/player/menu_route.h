// The way through the menus with the default keys: the song list in the game's order and
// where its highlighted title is drawn, the instrument and difficulty rows, and the letter
// steps of a hall of fame name.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/player/midi_notes.h"

struct ListedSong {
  std::filesystem::path folder;
  std::string name, artist;  // as song.ini gives them, spaces around "=" kept
  std::string pack_title;    // empty for a song outside a pack
};

// The songs of a songs folder in the order the song list shows them: packs first by title,
// then the loose songs, each group by name.
std::vector<ListedSong> list_songs(const std::filesystem::path& songs_folder);

// The index of the song in folder, or -1.
int song_index(const std::vector<ListedSong>& songs, const std::filesystem::path& folder);

// y of the highlighted song's title line: the list starts four songs above it, and a device
// line and pack lines take lines of their own.
int title_line_y(const std::vector<ListedSong>& songs, int highlighted);

// The difficulty list's row of difficulty d for the part (0 lead, 1 rhythm), or -1.
int difficulty_row(uint32_t part_mask, int part, Difficulty d);

// Up (false) or Down (true) steps that turn each letter of the name shown (the one entered
// last, "AAA" at first) into the letter of the new name.
std::vector<std::vector<bool>> name_steps(const std::string& from, const std::string& to);
