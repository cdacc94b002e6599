// The songs folder walk: song.ini keys, packs and their titles, the table limits, odd folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/game_state.h"
#include "library/song_library.h"
#include "tests/library/library_support.h"

namespace {

// One song.ini text and the name and artist expected from it. The text is a std::string so that a
// case can hold a zero byte in the middle.
struct IniCase {
  const char* what;
  std::string ini;
  std::string name;
  std::string artist;
};

// Both fields start as "old", so a field the reader leaves alone shows it.
SongEntry read_ini_text(const ScratchFolder& dir, const std::string& text) {
  std::string path = dir.path + "song.ini";
  write_test_file(path, text);
  // Zeroing the whole entry first leaves zeros after "old", so a nonzero byte found past a
  // terminator later must come from the reader.
  SongEntry e = {};
  std::strcpy(e.name, "old");
  std::strcpy(e.artist, "old");
  EXPECT_EQ(read_song_ini(path.c_str(), &e), 0);
  return e;
}

// Every byte after a text's terminator is zero.
void expect_clean_field(const char* field, size_t size) {
  // strnlen() stops at the field's end, so a missing terminator shows as n == size instead of a
  // read past the field. The ASSERT macros leave just this helper; the calling test goes on.
  size_t n = strnlen(field, size);
  ASSERT_LT(n, size);
  for (size_t i = n; i < size; ++i) ASSERT_EQ(field[i], 0) << "byte " << i;
}

// The keys are looked for as plain text anywhere in a line, so filename= supplies the name and
// artistname= the artist. A value runs from just after = to the line's end, keeping spaces and
// dropping tabs. When one key is found and the other isn't, the other field becomes "Unknown";
// when neither is found, both stay as they were.
TEST(ReadSongIni, Keys) {
  // The explicit length of 23 in the zero byte case is needed because a std::string built from the
  // literal alone would end at "Song".
  const IniCase cases[] = {
      {"artist only", "artist=Band\n", "Unknown", "Band"},
      {"name only", "name=Song\n", "Song", "Unknown"},
      {"both, CRLF lines", "[song]\r\nname=Song\r\nartist=Band\r\n", "Song", "Band"},
      {"name first on one line", "name=Song artist=Band\n", "Song artist=Band", "Unknown"},
      {"artist first on one line", "artist=Band name=Song\n", "Unknown", "Band name=Song"},
      {"filename before name", "filename=x.mid\nname=Real\nartist=Band\n", "x.mid", "Band"},
      {"spaces around =", "name = Song\nartist =Band \n", " Song", "Band "},
      {"tabs dropped", "name=\tA\tB C\n", "AB C", "Unknown"},
      {"key mid-line", "[song] name=Song\n", "Song", "Unknown"},
      {"first occurrence counts", "name=First\nname=Second\nartist=A\nartist=B", "First", "A"},
      {"no = on the key's line", "name\n=Song\nartist=Band\n", "Unknown", "Band"},
      {"artist waits, name key ignored", "artistname=Z\n", "Unknown", "Z"},
      {"zero byte ends the file", std::string("name=Song\0\nartist=Band\n", 23), "Song", "Unknown"},
      {"value cut at 63", "name=" + std::string(100, 'x') + "\nartist=B\n", std::string(63, 'x'), "B"},
      {"neither key", "title=Song\nband=Band\n", "old", "old"},
      {"empty file", "", "old", "old"},
      {"empty value", "name=\nartist=Band\n", "", "Band"},
  };
  ScratchFolder dir;
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.what);
    SongEntry e = read_ini_text(dir, c.ini);
    EXPECT_EQ(std::string(e.name), c.name);
    EXPECT_EQ(std::string(e.artist), c.artist);
    // The comparisons above stop at the first zero byte, so leftovers need their own check: an
    // empty name written over "old" as a terminator alone would leave "ld" behind it.
    expect_clean_field(e.name, sizeof e.name);
    expect_clean_field(e.artist, sizeof e.artist);
  }
}

// The keys other games' folders carry: name and artist read as before around them, and the
// preview start and part difficulties kept where given and in range.
TEST(ReadSongIni, ExtraKeysOfOtherGamesFolders) {
  struct Case {
    const char* what;
    std::string ini;
    int32_t preview, lead, rhythm;
  };
  const std::string other_game =
      "[song]\r\nname=Song\r\nartist=Band\r\ndelay = 0\r\npreview_start_time = 45250\r\n"
      "song_length = 210000\r\ndiff_guitar = 4\r\ndiff_rhythm = -1\r\n";
  // These keys must match as whole words, in any case, and their value must be a plain number,
  // unlike name and artist, which match inside longer words. Difficulties run from 0 to 6: 6 is
  // kept, 7 and -1 are not. A bad line doesn't use up the key, so an empty diff_guitar followed by
  // 2 and 3 gives 2.
  const Case cases[] = {
      {"none given", "name=Song\nartist=Band\n", SONG_KEY_MISSING, SONG_KEY_MISSING, SONG_KEY_MISSING},
      {"[song], CRLF, spaces", other_game, 45250, 4, SONG_KEY_MISSING},
      {"no spaces, LF, any case", "Preview_Start_Time=0\nDIFF_GUITAR=6\ndiff_rhythm=0", 0, 6, 0},
      {"out of range or not a number", "preview_start_time=-5\ndiff_guitar=7\ndiff_rhythm=2x\n",
       SONG_KEY_MISSING, SONG_KEY_MISSING, SONG_KEY_MISSING},
      {"huge number", "preview_start_time=99999999999999999999\n", SONG_KEY_MISSING, SONG_KEY_MISSING,
       SONG_KEY_MISSING},
      {"first valid line counts", "diff_guitar=\ndiff_guitar=2\ndiff_guitar=3\n", SONG_KEY_MISSING, 2,
       SONG_KEY_MISSING},
      {"key inside another", "my_diff_guitar=3\ndiff_guitarist=3\n", SONG_KEY_MISSING, SONG_KEY_MISSING,
       SONG_KEY_MISSING},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SongEntry e = read_ini_text(dir, c.ini);
    EXPECT_EQ(e.keys.preview_start_ms, c.preview);
    EXPECT_EQ(e.keys.lead_difficulty, c.lead);
    EXPECT_EQ(e.keys.rhythm_difficulty, c.rhythm);
  }
  SongEntry e = read_ini_text(dir, other_game);
  EXPECT_STREQ(e.name, "Song");
  EXPECT_STREQ(e.artist, "Band");
}

// The song's delay: signed milliseconds, 0 when missing, a malformed line ignored (a later valid
// one still counts); name and artist read around it as without it.
TEST(ReadSongIni, SongDelay) {
  struct Case {
    const char* what;
    std::string ini;
    int32_t delay;
  };
  // A missing delay reads as 0 because -1 is a real delay. -60000 is still accepted and 60001 is
  // not. The number must fill the value, so 120ms, 1.5 and +40 are malformed, and such a line
  // doesn't stop a later one: x, 30, 40 gives 30.
  const Case cases[] = {
      {"positive", "name=Song\nartist=Band\ndelay=250\n", 250},
      {"negative, spaces, CRLF, any case", "[song]\r\nname=Song\r\nartist=Band\r\nDelay = -1200\r\n", -1200},
      {"minus one is a delay, not missing", "name=Song\nartist=Band\ndelay=-1\n", -1},
      {"last line without its end", "name=Song\nartist=Band\ndelay=75", 75},
      {"missing", "name=Song\nartist=Band\n", 0},
      {"empty value", "name=Song\nartist=Band\ndelay=\n", 0},
      {"not a number", "name=Song\nartist=Band\ndelay=soon\n", 0},
      {"unit after the number", "name=Song\nartist=Band\ndelay=120ms\n", 0},
      {"fraction", "name=Song\nartist=Band\ndelay=1.5\n", 0},
      {"plus sign", "name=Song\nartist=Band\ndelay=+40\n", 0},
      {"beyond a minute", "name=Song\nartist=Band\ndelay=60001\ndelay=-99999999999\n", 0},
      {"at the limits", "name=Song\nartist=Band\ndelay=-60000\n", -SONG_DELAY_LIMIT_MS},
      {"malformed, then valid", "name=Song\nartist=Band\ndelay=x\ndelay=30\ndelay=40\n", 30},
      {"key inside another", "name=Song\nartist=Band\nvideo_delay=30\ndelays=40\n", 0},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SongEntry e = read_ini_text(dir, c.ini);
    EXPECT_EQ(e.keys.delay_ms, c.delay);
    EXPECT_STREQ(e.name, "Song");
    EXPECT_STREQ(e.artist, "Band");
  }
  // A delay line before the name and artist leaves their reading as it was.
  SongEntry e = read_ini_text(dir, "delay=10\nname=Song\nartist=Band\n");
  EXPECT_EQ(e.keys.delay_ms, 10);
  EXPECT_STREQ(e.name, "Song");
  EXPECT_STREQ(e.artist, "Band");
}

TEST(ReadSongIni, MissingFileAndAnyContent) {
  ScratchFolder dir;
  SongEntry e = {};
  EXPECT_EQ(read_song_ini((dir.path + "none.ini").c_str(), &e), -1);
  // On Linux fopen() can open a folder for reading and only the read then fails, so this is a
  // second way to fail beside the missing file.
  std::filesystem::create_directory(dir.path + "folder.ini");
  EXPECT_EQ(read_song_ini((dir.path + "folder.ini").c_str(), &e), -1);

  // Keys after far more than any buffer of filler are still found.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "filler line without keys\n";
  e = read_ini_text(dir, big + "artist=Late\nname=Last\n");
  EXPECT_STREQ(e.name, "Last");
  EXPECT_STREQ(e.artist, "Late");

  // Random bytes: whatever comes out stays inside its fields, terminated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string noise(64 * 1024, '\0');
    // About one byte in eight is made a newline, to give many short lines. The rest run from 1 to
    // 255, never 0, because a zero byte ends the reading and would hide what follows.
    for (char& c : noise) c = static_cast<char>(random() % 8 == 0 ? '\n' : 1 + random() % 255);
    // Without the inserted keys a round would very likely find neither, and the fields would stay
    // untouched.
    noise.insert(random() % noise.size(), "name=");
    noise.insert(random() % noise.size(), "artist=");
    e = read_ini_text(dir, noise);
    expect_clean_field(e.name, sizeof e.name);
    expect_clean_field(e.artist, sizeof e.artist);
  }
}

// A songs folder built by the test; the scan reads it through launch.songs_folder.
struct SongsFolder {
  ScratchFolder dir;
  SongsFolder() {
    // launch is global, so options left by an earlier test are dropped before the songs folder is
    // set.
    launch = LaunchOptions{};
    std::strcpy(launch.songs_folder, dir.path.c_str());
  }
  void song(const std::string& folder, const std::string& name, const std::string& artist) {
    write_test_file(dir.path + folder + "/song.ini", "name=" + name + "\nartist=" + artist + "\n");
  }
};

using Found = std::map<std::string, std::tuple<std::string, std::string, std::string>>;

// The table by folder (relative to the songs folder): name, artist, pack title.
Found scanned(const SongsFolder& songs) {
  // A map makes the comparison independent of the order in which the folders were scanned.
  Found found;
  for (int i = 0; i < song_count; ++i) {
    const SongEntry& e = song_table[i];
    std::string folder = e.folder;
    EXPECT_EQ(folder.rfind(songs.dir.path, 0), 0u) << folder;
    found[folder.substr(songs.dir.path.size())] = {e.name, e.artist, e.pack_title};
    expect_clean_field(e.folder, sizeof e.folder);
    expect_clean_field(e.pack_title, sizeof e.pack_title);
  }
  return found;
}

std::vector<int> progress_seen;
void record_progress(const char* text, int percent) {
  EXPECT_STREQ(text, "Reading from Disk...");
  progress_seen.push_back(percent);
}

// A folder counts as a pack when its name starts with pack or PACK; mixed case such as Pack1 makes
// it an ordinary song folder. Songs in a pack carry the first line of title.txt, or the pack's
// folder name when that line is empty or the file is missing.
TEST(ScanSongFolder, PacksLooseSongsAndSkippedFolders) {
  SongsFolder songs;
  songs.song("loose", "Loose", "Band");
  songs.song("Pack1", "Mixed case", "Not a pack");
  songs.song("pACK2", "Also", "Not a pack");
  songs.song("packA/one", "One", "A");
  write_test_file(songs.dir.path + "packA/title.txt", "\r\nSecond line\r\n");
  songs.song("PACKB/two", "Two", "B");
  songs.song("PACKB/three", "Three", "B");
  // The tab stays in a title, although song.ini values lose theirs.
  write_test_file(songs.dir.path + "PACKB/title.txt", "Best\tOf\r\nmore");
  write_test_file(songs.dir.path + "PACKB/notes.txt", "a file in a pack");
  write_test_file(songs.dir.path + "PACKB/.hidden/song.ini", "name=Hidden\n");
  write_test_file(songs.dir.path + "PACKB/no_ini/notes.mid", "");
  songs.song("pack_with_a_folder_name_longer_than_a_title/four", "Four", "C");
  std::filesystem::create_directories(songs.dir.path + "pack_empty");
  write_test_file(songs.dir.path + ".hidden/song.ini", "name=Hidden\n");
  write_test_file(songs.dir.path + "no_ini/guitar.ogg", "");
  write_test_file(songs.dir.path + "readme.txt", "a file");
  std::filesystem::create_directories(songs.dir.path + "ini_is_folder/song.ini");
  // A link to itself can't be resolved, so it is left out of the listing; the link to loose
  // resolves and gives a second song under its own folder name.
  std::filesystem::create_symlink("loop", songs.dir.path + "loop");
  std::filesystem::create_symlink("loose", songs.dir.path + "linked");

  progress_seen.clear();
  scan_song_folder(record_progress);
  // The long pack has no title.txt, so its folder name is used, cut to 31 characters like a title
  // from the file.
  const Found want = {
      {"loose/", {"Loose", "Band", ""}},
      {"linked/", {"Loose", "Band", ""}},
      {"Pack1/", {"Mixed case", "Not a pack", ""}},
      {"pACK2/", {"Also", "Not a pack", ""}},
      {"packA/one/", {"One", "A", "packA"}},
      {"PACKB/two/", {"Two", "B", "Best\tOf"}},
      {"PACKB/three/", {"Three", "B", "Best\tOf"}},
      {"pack_with_a_folder_name_longer_than_a_title/four/", {"Four", "C", "pack_with_a_folder_name_longer_"}},
  };
  EXPECT_EQ(scanned(songs), want);
  // Folders listed: loose, linked, Pack1, pACK2, packA, PACKB, the long pack, pack_empty,
  // no_ini, ini_is_folder (not the file, the hidden folder or the symlink loop).
  const std::vector<int> progress = {0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  EXPECT_EQ(progress_seen, progress);
}

TEST(ScanSongFolder, TitleCutAt31AndMissingFolder) {
  SongsFolder songs;
  songs.song("pack/s", "S", "A");
  write_test_file(songs.dir.path + "pack/title.txt", std::string(40, 'T') + "\n");
  scan_song_folder(nullptr);
  ASSERT_EQ(song_count, 1);
  EXPECT_EQ(std::string(song_table[0].pack_title), std::string(31, 'T'));

  // Appending works because the stored path ends in a separator. The scan must also empty the
  // table: song_count was 1 and has to drop to 0.
  std::strcat(launch.songs_folder, "missing/");
  scan_song_folder(nullptr);
  EXPECT_EQ(song_count, 0);
}

TEST(ScanSongFolder, LongFolderNamesAreCutAndSkipped) {
  SongsFolder songs;
  size_t room = SONG_FOLDER_SIZE - 1 - songs.dir.path.size();  // characters left in the field
  std::string fits(room - 1, 'f');                             // plus the trailing separator
  // One character more than fits: with its separator it would need the terminator's byte, and the
  // song is left out instead of being stored with a cut path.
  std::string too_long(room, 'g');
  songs.song(fits, "Fits", "A");
  songs.song(too_long, "Too long", "A");
  // The pack's name counts toward the length too: pack/, 240 letters and a separator add 246
  // characters to the songs folder.
  songs.song("pack/" + std::string(240, 'h'), "Deep", "A");
  songs.song(std::string(255, 'i'), "Longest name", "A");
  scan_song_folder(nullptr);
  ASSERT_EQ(song_count, 1);
  EXPECT_STREQ(song_table[0].name, "Fits");
  EXPECT_EQ(std::strlen(song_table[0].folder), SONG_FOLDER_SIZE - 1u);
}

struct LimitCase {
  const char* what;
  int packs;           // 0: loose songs in the songs folder
  int songs_per_pack;  // or loose songs
  int want_count;
  int want_progress_frames;
  const char* printed;  // with %s for the songs folder
};

TEST(ScanSongFolder, TableAndListingLimits) {
  // A listing holds 256 folders and the table 512 songs. Progress is one opening call plus one per
  // top-level folder reached, so 256 loose songs give 257 and a single pack 2. With 4 packs of 200
  // the table fills in the third, at 200 + 200 + 112, so the calls stop at 1 + 3 = 4 and nothing
  // is printed.
  const LimitCase cases[] = {
      {"257 loose songs: the 257th entry is not looked at", 0, 257, 256, 257,
       "Only 256 folders of %s listed, 1 left out\n"},
      {"a pack of 300 songs", 1, 300, 256, 2, "Only 256 folders of %spack0/ listed, 44 left out\n"},
      {"the 513th song ends the scan", 4, 200, 512, 4, ""},
      {"256 loose songs: all listed", 0, 256, 256, 257, ""},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    SongsFolder songs;
    // With packs at 0 the loop still runs once, with an empty prefix that puts the songs right in
    // the songs folder.
    for (int p = 0; p < (c.packs ? c.packs : 1); ++p) {
      std::string prefix = c.packs ? "pack" + std::to_string(p) + "/" : "";
      for (int s = 0; s < c.songs_per_pack; ++s) songs.song(prefix + "s" + std::to_string(s), "N", "A");
    }
    progress_seen.clear();
    // Output is captured for the scan alone, and the capture has to be ended before the next case
    // starts one.
    testing::internal::CaptureStdout();
    scan_song_folder(record_progress);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(song_count, c.want_count);
    EXPECT_EQ(static_cast<int>(progress_seen.size()), c.want_progress_frames);
    char expected[512];
    std::snprintf(expected, sizeof expected, c.printed, songs.dir.path.c_str());
    EXPECT_EQ(printed, expected);
  }
}

TEST(ListFolder, WantBitsAndDotNames) {
  ScratchFolder dir;
  write_test_file(dir.path + "a_file", "");
  write_test_file(dir.path + ".dot_file", "");
  std::filesystem::create_directories(dir.path + "a_folder");
  std::filesystem::create_directories(dir.path + ".dot_folder");
  // Four records have room for the dot names too, so if list_folder() kept them they would show in
  // the comparison.
  FolderRecord records[4];
  struct WantCase {
    int want;
    std::map<std::string, int> kept;
  };
  const WantCase cases[] = {
      {LIST_FOLDERS, {{"a_folder", 1}}},
      {LIST_FILES, {{"a_file", 0}}},
      {LIST_FOLDERS | LIST_FILES, {{"a_folder", 1}, {"a_file", 0}}},
  };
  for (const WantCase& c : cases) {
    int n = list_folder(dir.path.c_str(), c.want, records, 4);
    std::map<std::string, int> kept;
    for (int i = 0; i < n; ++i) kept[records[i].name] = records[i].is_folder;
    EXPECT_EQ(kept, c.kept) << "want " << c.want;
  }
  // The last argument limits the records stored: two entries match, one is returned. A missing
  // folder gives 0, not a negative error code.
  EXPECT_EQ(list_folder(dir.path.c_str(), LIST_FOLDERS | LIST_FILES, records, 1), 1);
  EXPECT_EQ(list_folder((dir.path + "none/").c_str(), LIST_FOLDERS, records, 4), 0);
}

TEST(ScanSongFolder, SharedFixtureSongs) {
  const std::string folder = STRUMDECK_SOURCE_DIR "/../shared/fixtures/songs/";
  // The fixture songs are optional, so the test is skipped, not failed, where their folder is
  // absent.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared fixture songs";
  launch = LaunchOptions{};
  std::strcpy(launch.songs_folder, folder.c_str());
  scan_song_folder(nullptr);
  // The expected list is a vector, so order counts, and the table is sorted before the comparison
  // instead of being left in scan order.
  sort_song_list(song_table, song_count);
  // Values keep the space after "=".
  const char* artist = " Muldjord - www.muldjord.com";
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> want = {
      {"pack-muldjord/armygeddon/", " Armygeddon", artist, "Muldjord"},
      {"pack-muldjord/chaos_god/", " Chaos God", artist, "Muldjord"},
      {"pack-muldjord/internal_degeneration/", " Internal Degeneration", artist, "Muldjord"},
      {"pack-muldjord/mutilated_mime/", " Mutilated Mime", artist, "Muldjord"},
  };
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> got;
  for (int i = 0; i < song_count; ++i) {
    const SongEntry& e = song_table[i];
    got.emplace_back(std::string(e.folder).substr(folder.size()), e.name, e.artist, e.pack_title);
  }
  EXPECT_EQ(got, want);
}

}  // namespace
