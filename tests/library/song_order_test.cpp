// Display order of the song table: the text comparison and the exchange sort.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "library/song_library.h"

namespace {

TEST(CompareSongText, Rules) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // An empty text sorts after any other, so "" against "a" gives 1. When one non-empty text is a
  // prefix of the other the result is 0, which makes equality non-transitive: "Song" equals "Song
  // Live" and "Song Two", yet those two differ.
  const Case cases[] = {
      {"", "", 0},           {"", "a", 1},         {"a", "", -1},
      {"abc", "abd", -1},    {"abd", "abc", 1},    {"same", "same", 0},
      {"Song", "Song Live", 0}, {"Song Live", "Song", 0},
      {"B", "a", -1},        {"a", "B", 1},        // byte order: upper case first
      {"\xe9t\xe9", "zoo", 1}, {"zoo", "\xe9t\xe9", -1},  // bytes compare unsigned
  };
  for (const Case& c : cases) EXPECT_EQ(compare_song_text(c.a, c.b), c.want) << '"' << c.a << "\" vs \"" << c.b << '"';
}

SongEntry song(const char* name, const char* pack_title) {
  SongEntry e = {};
  std::strcpy(e.name, name);
  std::strcpy(e.pack_title, pack_title);
  std::strcpy(e.folder, name);  // tells records apart when names compare equal
  return e;
}

// The list comes in by value, so the sort reorders a copy and the const case table stays intact.
// For an empty list the count is 0 and data() may be null.
std::vector<std::string> sorted_folders(std::vector<SongEntry> list) {
  sort_song_list(list.data(), static_cast<int>(list.size()));
  std::vector<std::string> folders;
  for (const SongEntry& e : list) folders.push_back(e.folder);
  return folders;
}

TEST(SortSongList, PacksFirstThenNames) {
  struct Case {
    const char* what;
    std::vector<SongEntry> list;
    std::vector<std::string> want;
  };
  // Pack titles compare first and names only break ties. In the common-start case "Rock" and "Rock
  // Hits" compare as 0, so the names alone give a, b, c, d.
  const Case cases[] = {
      {"packs before loose songs", {song("b", ""), song("a", ""), song("z", "P1"), song("y", "P2")}, {"z", "y", "a", "b"}},
      {"empty name last in its group", {song("", "P"), song("b", "P"), song("a", "P"), song("c", "")}, {"a", "b", "", "c"}},
      {"titles with a common start form one group",
       {song("d", "Rock Hits"), song("c", "Rock"), song("b", "Rock Hits"), song("a", "Rock")}, {"a", "b", "c", "d"}},
      {"prefix-equal names keep their places", {song("Intro Live", ""), song("Intro", "")}, {"Intro Live", "Intro"}},
      {"prefix-equal names, other way round", {song("Intro", ""), song("Intro Live", "")}, {"Intro", "Intro Live"}},
      {"one record", {song("x", "")}, {"x"}},
      {"no records", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted_folders(c.list), c.want) << c.what;
}

TEST(SortSongList, FullTableInPlace) {
  std::mt19937 random(11);
  const char* packs[] = {"", "", "Alpha", "Beta", "Gamma"};
  for (int i = 0; i < SONG_TABLE_SIZE; ++i) {
    SongEntry& e = song_table[i];
    e = {};
    // Six digits for each name mean none is a proper prefix of another, and the pack titles share
    // no prefixes either. Order is therefore transitive here, and checking neighbours is enough.
    std::snprintf(e.name, sizeof e.name, "%06u", static_cast<unsigned>(random() % 1000000));
    std::strcpy(e.pack_title, packs[random() % 5]);
    std::snprintf(e.artist, sizeof e.artist, "%.8s/%.8s", e.pack_title, e.name);  // travels with its record
  }
  sort_song_list(song_table, SONG_TABLE_SIZE);
  for (int i = 0; i < SONG_TABLE_SIZE; ++i) {
    const SongEntry& e = song_table[i];
    // The artist was built from the title and name before the sort, so a record whose fields were
    // moved only in part fails here.
    ASSERT_EQ(std::string(e.artist), std::string(e.pack_title) + "/" + e.name) << i;
    if (i == 0) continue;
    const SongEntry& p = song_table[i - 1];
    int by_pack = compare_song_text(p.pack_title, e.pack_title);
    ASSERT_TRUE(by_pack == -1 || (by_pack == 0 && compare_song_text(p.name, e.name) <= 0)) << i;
  }
  // The empty title marks loose songs and sorts behind all the packs, so the table runs from
  // "Alpha" to "".
  EXPECT_STREQ(song_table[0].pack_title, "Alpha");
  EXPECT_STREQ(song_table[SONG_TABLE_SIZE - 1].pack_title, "");
}

// Equal-comparing records end where the pairwise exchange puts them: check against it on
// a table full of shared prefixes and repeats.
TEST(SortSongList, SameOrderAsPairwiseExchange) {
  std::mt19937 random(5);
  const char* words[] = {"", "A", "A B", "A B C", "B", "Ba", "b", "Intro", "Intro Live"};
  const char* packs[] = {"", "", "Rock", "Rock Hits", "Pop"};
  std::vector<SongEntry> reference(SONG_TABLE_SIZE);
  for (int i = 0; i < SONG_TABLE_SIZE; ++i) {
    SongEntry& e = reference[i];
    e = {};
    std::strcpy(e.name, words[random() % 9]);
    std::strcpy(e.pack_title, packs[random() % 5]);
    // The starting index makes each record unique, so the final memcmp can tell apart records
    // whose texts are equal.
    std::snprintf(e.folder, sizeof e.folder, "%d", i);
  }
  // The copy must be taken before the loops below reorder the reference, so that both sorts start
  // from the same order.
  std::memcpy(song_table, reference.data(), sizeof(SongEntry) * SONG_TABLE_SIZE);
  for (int i = 0; i < SONG_TABLE_SIZE - 1; ++i) {
    for (int j = i + 1; j < SONG_TABLE_SIZE; ++j) {
      int c = compare_song_text(reference[i].pack_title, reference[j].pack_title);
      if (c == 0) c = compare_song_text(reference[i].name, reference[j].name);
      // The swap happens at once, so later comparisons use the new record at i. Names B, B, A with
      // folders 0, 1, 2 end as 2, 1, 0, where a stable sort would give 2, 0, 1.
      if (c == 1) std::swap(reference[i], reference[j]);
    }
  }
  sort_song_list(song_table, SONG_TABLE_SIZE);
  for (int i = 0; i < SONG_TABLE_SIZE; ++i)
    ASSERT_EQ(std::memcmp(&song_table[i], &reference[i], sizeof(SongEntry)), 0) << i;
}

}  // namespace
