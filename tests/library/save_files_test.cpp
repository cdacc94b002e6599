// The three save files: layouts, reading and writing, loading order, saving, score entries.
#include <gtest/gtest.h>

#include "tests/support/default_settings.h"
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "library/save_files.h"
#include "tests/library/library_support.h"

namespace {

// A missing file gives an empty string, the same as an empty file, so a test that cares about the
// difference has to check for existence itself. Stream buffer iterators take the bytes unchanged,
// with no skipping of white space.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The template argument sets how many bytes are written, so callers name it: put<int16_t>(s, 4, 3)
// fills bytes 4 and 5, while a plain 3 would be taken as an int and run over bytes 6 and 7 as
// well. The string must already reach past offset + sizeof value, because nothing here makes it
// grow.
template <typename T>
void put(std::string& bytes, size_t offset, T value) {
  // memcpy because the offsets need not be aligned for T, and the string's bytes are not T
  // objects.
  std::memcpy(&bytes[offset], &value, sizeof value);
}

// Copies the text and its terminator only. The rest of the field keeps the fill the string was
// made with, which matters where whole files are compared byte by byte.
void put_text(std::string& bytes, size_t offset, const char* text) {
  std::memcpy(&bytes[offset], text, std::strlen(text) + 1);
}

// Runs body in a child process under a file size limit (so writes past it fail, as on a
// full disk) and returns the child's exit status.
int with_file_size_limit(rlim_t bytes, const std::function<int()>& body) {
  // Output still buffered here would be copied into the child by fork and could then be printed
  // twice.
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ ends a process that writes past its limit. Ignored, it lets the write
    // fail with an error instead, and that is the path the tests want to see.
    signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the size of each file, not for the sum of them, and only in the child.
    // The parent can go on writing files of full length afterwards.
    rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit leaves without running the parent's exit handlers or flushing its streams a second
    // time. The body reports through its return value, since a failed expectation in the child
    // would not reach the parent's test result. Only the low eight bits arrive, so codes must stay
    // within 0 to 255.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which no exit status can equal, so a crash is not taken
  // for one of the body's codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every test works in its own scratch folder, which holds the save files.
class SaveFiles : public ::testing::Test {
 protected:
  ScratchFolder dir;
  // Taken when the fixture is built, before SetUp changes folder. A test may therefore call SetUp
  // again, as SettingsFileSizes does, and TearDown still returns to the right place.
  std::filesystem::path previous = std::filesystem::current_path();

  void SetUp() override {
    std::filesystem::current_path(dir.path);
    restore_default_settings();
    session.save_data_missing = 0;
    // Fills the images with rubbish first, so a field that init_save_images fails to set shows up
    // as 0x5A bytes and not as a zero that happens to look right.
    std::memset(&scores_image, 0x5A, sizeof scores_image);
    std::memset(&online_image, 0x5A, sizeof online_image);
    init_save_images();
    gamma_calls = 0;
  }
  // Leaves the scratch folder before dir is destroyed, so the process does not stay in a folder
  // that belongs to a finished test.
  void TearDown() override { std::filesystem::current_path(previous); }
};

// Builds the three files by raw offsets, not through the image structs, so that a struct whose
// layout moves fails here. The values differ from field to field, which makes a swap of neighbours
// visible.
TEST_F(SaveFiles, FieldsAtTheirOffsets) {
  std::string s(SETTINGS_FILE_SIZE, '\0');
  put<uint32_t>(s, 0, SAVE_MAGIC);
  put<int16_t>(s, 4, 3);
  // One bit for each player: 2 is binary 10, so player 0 reads 0 and player 1 reads 1.
  put<uint16_t>(s, 6, 2);
  put<int16_t>(s, 8, 55);
  put<uint8_t>(s, 10, 0);
  put<uint8_t>(s, 11, 1);
  put<int16_t>(s, 12, 44);
  // Two devices share this byte: 0x31 gives the low half, 1, to player 0 and the high half, 3, to
  // player 1.
  put<uint8_t>(s, 14, 0x31);
  for (int i = 0; i < 10; ++i) put<int32_t>(s, 16 + 4 * i, 1000 + i);
  for (int i = 0; i < 10; ++i) put<int32_t>(s, 56 + 4 * i, 2000 + i);
  for (int i = 0; i < 9; ++i) put<int32_t>(s, 96 + 4 * i, 300 + i);
  for (int i = 0; i < 9; ++i) put<int32_t>(s, 132 + 4 * i, 400 + i);
  for (int i = 0; i < 3; ++i) put<int32_t>(s, 168 + 4 * i, 50 + i);
  for (int i = 0; i < 3; ++i) put<int32_t>(s, 180 + 4 * i, 60 + i);
  put<int32_t>(s, 192, 1);
  // Gamma is stored in thousandths, so 2500 loads as 2.5. This field ends at byte 200, and the 20
  // bytes up to the file's end are reserved.
  put<int32_t>(s, 196, 2500);
  write_test_file(SETTINGS_FILE_NAME, s);

  std::string o(ONLINE_FILE_SIZE, '\0');
  put<int32_t>(o, 0, ONLINE_MAGIC);
  put<uint32_t>(o, 4, 0x7F000001);
  put<uint16_t>(o, 8, 5000);
  put_text(o, 10, "Srv");
  // Accounts start at byte 20 and take 16 bytes each: the address at +0, the port at +4 and the
  // name at +6. The eighth begins at 20 + 112 = 132.
  put<uint32_t>(o, 20 + 16 * 7, 0x0A000002);
  put<uint16_t>(o, 20 + 16 * 7 + 4, 6000);
  put_text(o, 20 + 16 * 7 + 6, "Eighth");
  // The last fixed song, at 164 + 240 = 404. Its four numbers become 1, 11, 22 and 33 and end at
  // byte 420, exactly where the table of names begins.
  for (int i = 0; i < 4; ++i) put<int32_t>(o, 164 + 16 * 15 + 4 * i, i == 0 ? 1 : 11 * i);
  put_text(o, 420 + 64 * 3, "Fixed name");
  put_text(o, 1444 + 64 * 3, "Fixed artist");
  write_test_file(ONLINE_FILE_NAME, o);

  // Filled with 0xFF so that entries left alone read flags of -1, as checked on entry 4 below.
  std::string sc(SCORES_FILE_SIZE, '\xff');
  put<uint32_t>(sc, 0, SAVE_MAGIC);
  const size_t entry5 = 4 + 428 * 5;
  put<int32_t>(sc, entry5, 7);
  put_text(sc, entry5 + 4, "Title");
  put_text(sc, entry5 + 36, "Artist");
  // Clears the whole score table of this entry: 5 difficulties of 3 star levels of 3 places, 8
  // bytes each, make 360 bytes.
  std::memset(&sc[entry5 + 68], 0, 360);
  // A difficulty takes 72 bytes, a star level 24 and a place 8. Star levels count from 3, so five
  // stars is index 2. Difficulty 3, five stars, third place is 2144 + 68 + 216 + 48 + 16 = 2492,
  // read back below as scores[3][2][2].
  const size_t place = entry5 + 68 + 72 * 3 + 24 * (5 - 3) + 8 * 2;
  put<uint32_t>(sc, place, 777);
  put_text(sc, place + 4, "XYZ");
  write_test_file(SCORES_FILE_NAME, sc);

  load_save_files();
  EXPECT_EQ(session.save_data_missing, 0);
  EXPECT_EQ(settings.video_flags, 3);
  EXPECT_EQ(settings.left_handed[0], 0);
  EXPECT_EQ(settings.left_handed[1], 1);
  EXPECT_EQ(settings.pcm_volume, 55);
  EXPECT_EQ(settings.track1_volume_divider, 0);
  EXPECT_EQ(settings.track2_volume_divider, 1);
  EXPECT_EQ(settings.effects_volume, 44);
  EXPECT_EQ(settings.input_device[0], 1);
  EXPECT_EQ(settings.input_device[1], 3);
  EXPECT_EQ(settings.key_bindings[0][9], 1009);
  EXPECT_EQ(settings.key_bindings[1][0], 2000);
  EXPECT_EQ(settings.pad_button_bindings[0][8], 308);
  EXPECT_EQ(settings.pad_button_bindings[1][0], 400);
  EXPECT_EQ(settings.pad_axis_bindings[0][2], 52);
  EXPECT_EQ(settings.pad_axis_bindings[1][0], 60);
  EXPECT_EQ(settings.audio_loop, 1);
  EXPECT_FLOAT_EQ(settings.gamma, 2.5f);
  EXPECT_EQ(gamma_calls, 1);

  EXPECT_EQ(own_server.ip, 0x7F000001u);
  EXPECT_EQ(own_server.port, 5000);
  EXPECT_STREQ(own_server.name, "Srv");
  EXPECT_EQ(accounts[7].ip, 0x0A000002u);
  EXPECT_EQ(accounts[7].port, 6000);
  EXPECT_STREQ(accounts[7].name, "Eighth");
  EXPECT_STREQ(accounts[0].name, "");
  const FixedSong& f = online_image.fixed_songs[15];
  EXPECT_EQ(f.in_use, 1);
  EXPECT_EQ(f.guitar_size, 11);
  EXPECT_EQ(f.song_size, 22);
  EXPECT_EQ(f.notes_size, 33);
  EXPECT_STREQ(online_image.fixed_names[3], "Fixed name");
  EXPECT_STREQ(online_image.fixed_artists[3], "Fixed artist");

  const ScoreEntry& e = scores_image.entries[5];
  EXPECT_EQ(e.entry_flags, 7);
  EXPECT_STREQ(e.title, "Title");
  EXPECT_STREQ(e.artist, "Artist");
  EXPECT_EQ(e.scores[3][2][2].score, 777u);
  EXPECT_STREQ(e.scores[3][2][2].name, "XYZ");
  EXPECT_EQ(find_score_entry("Title", "Artist"), 5);
  EXPECT_EQ(scores_image.entries[4].entry_flags, -1);

  // Saved back unchanged, the files hold the same bytes.
  ASSERT_EQ(save_all(), 0);
  EXPECT_EQ(file_bytes(SCORES_FILE_NAME), sc);
  EXPECT_EQ(file_bytes(ONLINE_FILE_NAME), o);
  EXPECT_EQ(file_bytes(SETTINGS_FILE_NAME), s);
}

TEST_F(SaveFiles, Defaults) {
  // A live setting that differs from the default: the image must still get 2, which shows that
  // init_save_images does not copy the live settings.
  settings.audio_loop = 1;
  init_save_images();
  EXPECT_EQ(settings_image.magic, SAVE_MAGIC);
  EXPECT_EQ(settings_image.audio_loop, 2);
  EXPECT_EQ(settings_image.gamma_milli, 1000);
  EXPECT_EQ(scores_image.magic, SAVE_MAGIC);
  for (const ScoreEntry& e : scores_image.entries) ASSERT_EQ(e.entry_flags, SCORE_ENTRY_FREE);
  EXPECT_EQ(online_image.magic, ONLINE_MAGIC);
  EXPECT_STREQ(online_image.server.name, "My Server");
  EXPECT_EQ(online_image.server.port, DEFAULT_SERVER_PORT);
  EXPECT_STREQ(online_image.accounts[0].name, "Account 1");
  EXPECT_STREQ(online_image.accounts[7].name, "Account 8");
  for (const ServerAccount& a : online_image.accounts) EXPECT_EQ(a.ip, 0u);
  for (const FixedSong& s : online_image.fixed_songs) EXPECT_EQ(s.in_use, 0);
}

TEST_F(SaveFiles, ReadFileReturnCodes) {
  std::string bytes(5000, '\0');
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a shifted or partly
  // read file would not compare equal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_test_file("five_thousand", bytes);
  // The count passed to read_file goes in as the room in the destination and comes out as the
  // bytes read, but only on success. After a failure it keeps the value it had: 6000 for the
  // missing file, 4999 for the one that is too long.
  struct Case {
    const char* what;
    const char* path;
    int32_t max_bytes;
    int want;
    int32_t want_bytes;
  };
  const Case cases[] = {
      {"missing", "none", 6000, -1, 6000},
      {"longer than the image", "five_thousand", 4999, 2, 4999},
      {"exactly the image", "five_thousand", 5000, 0, 5000},
      {"shorter than the image", "five_thousand", 6000, 0, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> destination(6000, 'U');
    int32_t count = c.max_bytes;
    EXPECT_EQ(read_file(c.path, destination.data(), &count), c.want);
    EXPECT_EQ(count, c.want_bytes);
    if (c.want != 0) {
      // A file that is too long must not leave even its first bytes in the destination, so a
      // caller's image keeps its defaults when the read is refused.
      EXPECT_EQ(destination, std::vector<char>(6000, 'U'));
      continue;
    }
    EXPECT_EQ(std::string(destination.data(), 5000), bytes);
    // The byte after the file's last one is untouched: a shorter file replaces only the start of
    // an image.
    EXPECT_EQ(destination[5000], 'U');
  }
}

TEST_F(SaveFiles, WriteFileReplacesWholeFiles) {
  // The old file is longer than the new one, so a write that merely went over it would leave 900
  // old bytes at the end.
  write_test_file("target", std::string(3000, 'o'));
  const std::string fresh(2100, 'n');
  EXPECT_EQ(write_file("target", fresh.data(), static_cast<int32_t>(fresh.size())), 0);
  EXPECT_EQ(file_bytes("target"), fresh);
  EXPECT_FALSE(std::filesystem::exists("target.tmp"));
  // The folder is not created on the way; a path into a missing one is a failed write.
  EXPECT_EQ(write_file("no_folder/target", fresh.data(), 10), -1);
}

TEST_F(SaveFiles, InterruptedSaveLeavesTheOldFile) {
  const std::string old_file = file_bytes(SETTINGS_FILE_NAME);  // none yet
  ASSERT_EQ(save_all(), 0);
  const std::string saved = file_bytes(SETTINGS_FILE_NAME);
  ASSERT_EQ(saved.size(), static_cast<size_t>(SETTINGS_FILE_SIZE));
  EXPECT_TRUE(old_file.empty());

  // Changed before the fork, so the child has 12 in its copy of the settings. The file must still
  // hold the 100 of the first save at the end.
  settings.pcm_volume = 12;
  // The disk fills after 100 bytes: the new settings cannot be written whole.
  int status = with_file_size_limit(100, [] { return save_all() == -1 ? 0 : 1; });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_bytes(SETTINGS_FILE_NAME), saved);
  EXPECT_FALSE(std::filesystem::exists(std::string(SETTINGS_FILE_NAME) + ".tmp"));
  SettingsImage loaded;
  int32_t count = SETTINGS_FILE_SIZE;
  EXPECT_EQ(read_file(SETTINGS_FILE_NAME, &loaded, &count), 0);
  EXPECT_EQ(loaded.pcm_volume, 100);
}

TEST_F(SaveFiles, SettingsFileSizes) {
  struct Case {
    const char* what;
    size_t size;
    bool loads;
  };
  // The fields in use end at byte 200, so a file cut there is complete. 221 is one byte more than
  // the image holds and is refused whole, leaving volume and gamma at their defaults.
  const Case cases[] = {
      {"without the reserved tail", 200, true},
      {"whole", 220, true},
      {"one byte too long", 221, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs the set-up again for each case, since the live settings, images and missing flag carry
    // the last case's results. Files already in the folder stay there.
    SetUp();
    std::string s(c.size, '\0');
    capture_settings();
    std::memcpy(s.data(), &settings_image, std::min<size_t>(c.size, SETTINGS_FILE_SIZE));
    put<int16_t>(s, 8, 33);
    put<int32_t>(s, 196, 3000);
    write_test_file(SETTINGS_FILE_NAME, s);
    ASSERT_EQ(claim_score_entry("Song", "Band"), 0);
    ASSERT_EQ(save_all(), 0);  // the scores file, then the settings file replaced below
    write_test_file(SETTINGS_FILE_NAME, s);
    // Frees the entry claimed above in memory, so finding it after the load proves it came from
    // the scores file.
    init_save_images();

    EXPECT_EQ(load_settings_and_scores(), c.loads ? 0 : -1);
    EXPECT_EQ(session.save_data_missing, c.loads ? 0 : SAVE_DATA_MISSING);
    EXPECT_EQ(settings.pcm_volume, c.loads ? 33 : 100);
    EXPECT_FLOAT_EQ(settings.gamma, c.loads ? 3.0f : 1.0f);
    EXPECT_EQ(find_score_entry("Song", "Band"), c.loads ? 0 : -1) << "scores read only with the settings";
  }
}

TEST_F(SaveFiles, TextsFromFilesEndInsideTheirFields) {
  // No field in these files has a terminator, so the load has to put one in the last byte of each
  // name: 10-byte server and account names keep 9 characters, 64-byte song names keep 63 and
  // 4-byte initials keep 3.
  write_test_file(ONLINE_FILE_NAME, std::string(ONLINE_FILE_SIZE, 'A'));
  write_test_file(SCORES_FILE_NAME, std::string(SCORES_FILE_SIZE, 'A'));
  // A good settings file is needed here, because the scores are read only when the settings load.
  capture_settings();
  write_file(SETTINGS_FILE_NAME, &settings_image, SETTINGS_FILE_SIZE);
  load_save_files();
  EXPECT_EQ(std::string(own_server.name), std::string(9, 'A'));
  for (int i = 0; i < SERVER_ACCOUNT_COUNT; ++i) EXPECT_EQ(std::string(accounts[i].name), std::string(9, 'A'));
  for (int k = 0; k < FIXED_SONG_COUNT; ++k) {
    EXPECT_EQ(std::string(online_image.fixed_names[k]), std::string(63, 'A'));
    EXPECT_EQ(std::string(online_image.fixed_artists[k]), std::string(63, 'A'));
  }
  for (const ScoreEntry& e : scores_image.entries) ASSERT_STREQ(e.scores[4][2][2].name, "AAA");
  // Titles of 32 characters have no room for a terminator and still match (flags 0x41414141: used).
  const std::string title(40, 'A');
  EXPECT_EQ(find_score_entry(title.c_str(), title.c_str()), 0);
}

TEST_F(SaveFiles, MissingSettingsThenRetry) {
  ASSERT_EQ(claim_score_entry("Song", "Band"), 0);
  ASSERT_EQ(save_all(), 0);
  std::filesystem::remove(SETTINGS_FILE_NAME);
  load_save_files();
  EXPECT_EQ(session.save_data_missing, SAVE_DATA_MISSING);
  // The entry was still in memory when the load began, so a load without settings also drops the
  // old scores and does not leave them standing.
  EXPECT_EQ(find_score_entry("Song", "Band"), -1);
  EXPECT_EQ(gamma_calls, 0);

  capture_settings();
  write_file(SETTINGS_FILE_NAME, &settings_image, SETTINGS_FILE_SIZE);
  EXPECT_EQ(load_settings_and_scores(), 0);
  EXPECT_EQ(session.save_data_missing, 0);
  EXPECT_EQ(find_score_entry("Song", "Band"), 0);
  // One call in all: the failed load did not touch the gamma, and the retry applied it once.
  EXPECT_EQ(gamma_calls, 1);
}

TEST_F(SaveFiles, ServerAccounts) {
  // A file of another build, wrong magic and shorter than the image, still loads.
  std::string o(ONLINE_FILE_SIZE - 100, '\0');
  put<int32_t>(o, 0, 12345);
  put_text(o, 10, "Other");
  put_text(o, 20 + 6, "First");
  write_test_file(ONLINE_FILE_NAME, o);
  load_save_files();
  EXPECT_STREQ(own_server.name, "Other");
  EXPECT_STREQ(accounts[0].name, "First");
  // The foreign magic is kept as read. Only 0 marks the accounts as changed, so 12345 causes no
  // write below.
  EXPECT_EQ(online_image.magic, 12345);

  // Not marked changed: save_all leaves online.dat alone.
  ASSERT_EQ(save_all(), 0);
  EXPECT_EQ(file_bytes(ONLINE_FILE_NAME), o);

  // Marked: rebuilt from the live accounts with the right magic.
  std::strcpy(accounts[2].name, "Edited");
  accounts[2].port = 9999;
  online_image.magic = 0;
  ASSERT_EQ(save_all(), 0);
  EXPECT_EQ(online_image.magic, ONLINE_MAGIC);
  std::string written = file_bytes(ONLINE_FILE_NAME);
  ASSERT_EQ(written.size(), static_cast<size_t>(ONLINE_FILE_SIZE));
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(&written[0]), ONLINE_MAGIC);
  EXPECT_STREQ(&written[20 + 32 + 6], "Edited");
  EXPECT_EQ(*reinterpret_cast<const uint16_t*>(&written[20 + 32 + 4]), 9999);
  EXPECT_STREQ(&written[10], "Other");

  // A failed write keeps the mark, so the next save tries again.
  std::filesystem::create_directory(std::string(ONLINE_FILE_NAME) + ".tmp");
  online_image.magic = 0;
  EXPECT_EQ(save_online_if_changed(), -1);
  EXPECT_EQ(online_image.magic, 0);
  EXPECT_EQ(save_all(), -1);
  std::filesystem::remove(std::string(ONLINE_FILE_NAME) + ".tmp");
  EXPECT_EQ(save_all(), 0);
  EXPECT_EQ(online_image.magic, ONLINE_MAGIC);
}

const size_t ENTRY_BYTES = sizeof(ScoreEntry);
// The 4 bytes in front are the file's magic. With entries of 428 bytes, entry 1 starts at 432.
size_t entry_offset(int i) { return 4 + ENTRY_BYTES * static_cast<size_t>(i); }

TEST_F(SaveFiles, OnlyDirtyEntriesAreWritten) {
  int a = claim_score_entry("Song A", "Band");
  ASSERT_EQ(insert_score(a, 0, 3, 500, "AAA"), 0);
  ASSERT_EQ(save_all(), 0);  // no scores file yet: the whole image, dirty marks and all
  std::string first = file_bytes(SCORES_FILE_NAME);
  ASSERT_EQ(first.size(), static_cast<size_t>(SCORES_FILE_SIZE));
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&first[0]), SAVE_MAGIC);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(&first[entry_offset(a)]), static_cast<int32_t>(SCORE_ENTRY_DIRTY));
  // The mark is cleared in memory once the save has succeeded, although the copy in the new file
  // still carries it.
  EXPECT_EQ(scores_image.entries[a].entry_flags, 0);

  // Bytes changed behind the game's back show which entries a save writes.
  std::string marked = first;
  // One change lies in the scores of entry a, the other in the title of entry 100. A save that
  // rewrote the whole image would put both back.
  std::memset(&marked[entry_offset(a) + 68], 'M', 8);
  std::memset(&marked[entry_offset(100) + 4], 'M', 8);
  write_test_file(SCORES_FILE_NAME, marked);
  ASSERT_EQ(save_all(), 0);
  EXPECT_EQ(file_bytes(SCORES_FILE_NAME), marked) << "nothing dirty, nothing written";

  // Claiming b also raises the age of a, but does not mark a dirty. The file therefore keeps the
  // flags of a from the first save, and the comparison up to entry b holds.
  int b = claim_score_entry("Song B", "Band");
  ASSERT_EQ(insert_score(b, 4, 5, 900, "BOB"), 0);
  ASSERT_EQ(save_all(), 0);
  std::string third = file_bytes(SCORES_FILE_NAME);
  EXPECT_EQ(third.substr(0, entry_offset(b)), marked.substr(0, entry_offset(b)))
      << "entry a aged in memory only";
  // Here the entry goes into the file with its mark already cleared, unlike the first save, which
  // wrote the dirty flags as they were.
  EXPECT_EQ(std::memcmp(&third[entry_offset(b)], &scores_image.entries[b], ENTRY_BYTES), 0);
  EXPECT_EQ(scores_image.entries[b].entry_flags, 0);
  EXPECT_EQ(third.substr(entry_offset(b + 1)), marked.substr(entry_offset(b + 1)));
}

TEST_F(SaveFiles, FailedScoresWriteKeepsTheFileAndTheMarks) {
  ASSERT_EQ(save_all(), 0);  // creates the scores file
  const std::string before = file_bytes(SCORES_FILE_NAME);
  // Ages 4 and 2 are set beside the marks, so that the check covers the whole flags: a failed save
  // may change neither the mark nor the age.
  scores_image.entries[0].entry_flags = static_cast<int32_t>(SCORE_ENTRY_DIRTY | 4);
  scores_image.entries[3].entry_flags = static_cast<int32_t>(SCORE_ENTRY_DIRTY | 2);
  // Room for the settings but not for a whole new scores file.
  int status = with_file_size_limit(1000, [] {
    if (save_all() != -1) return 1;
    if (scores_image.entries[0].entry_flags != static_cast<int32_t>(SCORE_ENTRY_DIRTY | 4)) return 2;
    if (scores_image.entries[3].entry_flags != static_cast<int32_t>(SCORE_ENTRY_DIRTY | 2)) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_bytes(SCORES_FILE_NAME), before);
}

// Longer files: all 128 entries are kept, through the load and the next
// save, when the magic is right; a longer file with another magic is not taken.
TEST_F(SaveFiles, ScoresFilesOfOtherLengthsKeepTheirEntries) {
  capture_settings();
  ASSERT_EQ(write_file(SETTINGS_FILE_NAME, &settings_image, SETTINGS_FILE_SIZE), 0);
  std::string full(SCORES_FILE_SIZE, '\0');
  put<uint32_t>(full, 0, SAVE_MAGIC);
  for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
    // The flags hold the entry's number as its age, so entry 127 is the oldest and is the one
    // given up when a full table needs room.
    put<int32_t>(full, entry_offset(i), i);
    put_text(full, entry_offset(i) + 4, ("Song " + std::to_string(i)).c_str());
    put<uint32_t>(full, entry_offset(i) + 68, 1000 + i);
  }
  struct Case {
    const char* what;
    std::string file;
    int entries_kept;  // entries 0..n-1 read and kept; the others free
  };
  std::string wrong_magic = full + "x";
  put<uint32_t>(wrong_magic, 0, 12345);
  const Case cases[] = {
      {"one byte too long", full + "x", SCORE_ENTRY_COUNT},
      {"a megabyte too long", full + std::string(1 << 20, '\x7f'), SCORE_ENTRY_COUNT},
      {"longer, another magic", wrong_magic, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init_save_images();
    write_test_file(SCORES_FILE_NAME, c.file);
    ASSERT_EQ(load_settings_and_scores(), 0);
    for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
      const bool kept = i < c.entries_kept;
      ASSERT_EQ(scores_image.entries[i].entry_flags, kept ? i : SCORE_ENTRY_FREE) << i;
      if (kept) {
        ASSERT_EQ(scores_image.entries[i].scores[0][0][0].score, 1000u + i) << i;
      }
    }
    // A new score for a song of its own; every entry the file held comes back byte for byte.
    const int fresh = claim_score_entry("Fresh", "Band");
    ASSERT_EQ(insert_score(fresh, 0, 3, 77, "NEW"), 0);
    ASSERT_EQ(save_all(), 0);
    const std::string written = file_bytes(SCORES_FILE_NAME);
    ASSERT_EQ(written.size(), static_cast<size_t>(SCORES_FILE_SIZE));
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&written[0]), SAVE_MAGIC);
    for (int i = 0; i < c.entries_kept; ++i) {
      if (i == fresh) continue;
      ASSERT_EQ(written.substr(entry_offset(i), ENTRY_BYTES), c.file.substr(entry_offset(i), ENTRY_BYTES)) << i;
    }
    ScoreEntry saved;
    std::memcpy(&saved, &written[entry_offset(fresh)], sizeof saved);
    EXPECT_STREQ(saved.title, "Fresh");
    EXPECT_EQ(saved.scores[0][0][0].score, 77u);
  }
}

TEST_F(SaveFiles, ScoresFileOfAnotherLengthIsRewrittenWhole) {
  // 100 bytes hold the magic and the first 96 bytes of entry 0. Entry 1 starts at byte 432, so it
  // keeps its free mark from the defaults.
  write_test_file(SCORES_FILE_NAME, std::string(100, '\0'));
  load_save_files();  // no settings file: scores not read
  capture_settings();
  write_file(SETTINGS_FILE_NAME, &settings_image, SETTINGS_FILE_SIZE);
  ASSERT_EQ(load_settings_and_scores(), 0);
  // The 100 bytes replaced the start of the image: entry 0 now reads as used.
  EXPECT_EQ(scores_image.entries[0].entry_flags, 0);
  EXPECT_EQ(scores_image.entries[1].entry_flags, SCORE_ENTRY_FREE);
  // No entry is dirty, yet the file is written, because its length is not that of the image. The
  // zero magic that was read is replaced by the right one.
  ASSERT_EQ(save_all(), 0);
  std::string written = file_bytes(SCORES_FILE_NAME);
  ASSERT_EQ(written.size(), static_cast<size_t>(SCORES_FILE_SIZE));
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&written[0]), SAVE_MAGIC);
  EXPECT_EQ(std::memcmp(&written[4], scores_image.entries, sizeof scores_image.entries), 0);
}

TEST_F(SaveFiles, OldestEntryMakesRoom) {
  for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
    ScoreEntry& e = scores_image.entries[i];
    e.entry_flags = i;
    std::snprintf(e.title, sizeof e.title, "Song %d", i);
    std::strcpy(e.artist, "Band");
    e.scores[0][0][0].score = 1;
  }
  // Entry 77 becomes the oldest by far, so the choice must follow the age and not the position in
  // the table.
  scores_image.entries[77].entry_flags = 500;
  scores_image.entries[12].entry_flags = static_cast<int32_t>(SCORE_ENTRY_DIRTY | 40);  // dirty byte ignored

  EXPECT_EQ(claim_score_entry("Song 12", "Band"), 12) << "found: no aging";
  EXPECT_EQ(scores_image.entries[3].entry_flags, 3);

  int chosen = claim_score_entry("New", "Band");
  ASSERT_EQ(chosen, 77);
  const ScoreEntry& e = scores_image.entries[77];
  EXPECT_EQ(e.entry_flags, static_cast<int32_t>(SCORE_ENTRY_DIRTY));
  EXPECT_STREQ(e.title, "New");
  // The whole title is cleared before the new one goes in. Copying only "New" and its terminator
  // over "Song 77" would leave " 77" behind it in the file.
  EXPECT_EQ(std::memcmp(e.title, "New\0\0\0\0\0", 8), 0);
  EXPECT_EQ(e.scores[0][0][0].score, 0u);
  for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
    if (i == 77) continue;
    // Every entry but the chosen one ages by one, and a dirty mark survives that: entry 12 goes
    // from 40 to 41 with its mark in place.
    int32_t want = i == 12 ? static_cast<int32_t>(SCORE_ENTRY_DIRTY | 41) : i + 1;
    ASSERT_EQ(scores_image.entries[i].entry_flags, want) << i;
  }

  // An age at its limit stays there instead of running into the dirty byte.
  scores_image.entries[5].entry_flags = static_cast<int32_t>(SCORE_ENTRY_AGE);
  scores_image.entries[6].entry_flags = SCORE_ENTRY_FREE;
  // A free entry is taken before any used one is given up, even with entry 5 at the greatest age
  // there is.
  EXPECT_EQ(claim_score_entry("Newer", "Band"), 6);
  EXPECT_EQ(scores_image.entries[5].entry_flags, static_cast<int32_t>(SCORE_ENTRY_AGE));
}

TEST_F(SaveFiles, EntriesMatchOnTheFirst32Bytes) {
  const std::string title(40, 't');
  int first = claim_score_entry((title + "one").c_str(), "Band");
  EXPECT_EQ(first, 0);
  // The title fills all 32 bytes and leaves no terminator, so the length has to be given when it
  // is read.
  EXPECT_EQ(std::string(scores_image.entries[0].title, 32), std::string(32, 't'));
  EXPECT_EQ(claim_score_entry((title + "two").c_str(), "Band"), first);
  EXPECT_EQ(find_score_entry(title.c_str(), "Band"), first);
  EXPECT_EQ(find_score_entry(title.c_str(), "Other band"), -1);
  EXPECT_EQ(claim_score_entry("Second", "Band"), 1);
  // Only the claim of "Second" aged entry 0. The repeated claim of the long title found its entry
  // and left the age at 0.
  EXPECT_EQ(scores_image.entries[0].entry_flags, static_cast<int32_t>(SCORE_ENTRY_DIRTY | 1));
}

TEST_F(SaveFiles, RankInsertion) {
  struct Case {
    const char* what;
    uint32_t places[3];
    uint32_t score;
    int want_place;
    uint32_t want[3];
  };
  const Case cases[] = {
      {"new best", {300, 200, 100}, 400, 0, {400, 300, 200}},
      {"equal goes below", {300, 200, 100}, 200, 2, {300, 200, 200}},
      {"equal to the best", {300, 200, 100}, 300, 1, {300, 300, 200}},
      {"below all three", {300, 200, 100}, 50, -1, {300, 200, 100}},
      {"zero into an empty list", {0, 0, 0}, 0, -1, {0, 0, 0}},
      {"zero into non-zero scores", {5, 0, 0}, 0, -1, {5, 0, 0}},
      {"first score", {0, 0, 0}, 10, 0, {10, 0, 0}},
      {"unsigned comparison", {0x80000000u, 0, 0}, 0x90000000u, 0, {0x90000000u, 0x80000000u, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init_save_images();
    int entry = claim_score_entry("Song", "Band");
    ScoreEntry& e = scores_image.entries[entry];
    // Takes off the dirty mark left by the claim and sets an age of 3, so the checks below can
    // tell whether the insertion set the mark and kept the age.
    e.entry_flags = 3;
    // Difficulty 2 and four stars, matching the 2 and 4 passed to insert_score, as star levels
    // count from 3.
    HallPlace* places = e.scores[2][1];
    for (int k = 0; k < 3; ++k) {
      places[k].score = c.places[k];
      std::snprintf(places[k].name, sizeof places[k].name, "%c%c%c", 'K', 'A' + k, 'K');
    }
    EXPECT_EQ(insert_score(entry, 2, 4, c.score, "NEW"), c.want_place);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(places[k].score, c.want[k]) << k;
    if (c.want_place >= 0) {
      EXPECT_STREQ(places[c.want_place].name, "NEW");
      EXPECT_EQ(e.entry_flags, static_cast<int32_t>(SCORE_ENTRY_DIRTY | 3));
      // The name must move down with its score: a new best pushes KAK to second place, a new
      // second pushes KBK to third. Nothing is checked below third place, where the old score
      // drops out, nor when the place taken was empty.
      if (c.want_place < 2 && c.places[c.want_place] != 0) {
        EXPECT_STREQ(places[c.want_place + 1].name, c.want_place == 0 ? "KAK" : "KBK");
      }
    } else {
      EXPECT_EQ(e.entry_flags, 3);
    }
    // The other 14 lists of the entry must still be empty, which would catch a score put under the
    // wrong difficulty or star level.
    for (int d = 0; d < HALL_DIFFICULTIES; ++d) {
      for (int s = 0; s < HALL_STAR_LEVELS; ++s) {
        if (d == 2 && s == 1) continue;
        for (const HallPlace& p : e.scores[d][s]) ASSERT_EQ(p.score, 0u);
      }
    }
  }
  int entry = claim_score_entry("Song", "Band");
  // Difficulties run from 0 to 4, stars from 3 to 5 and entries from 0 to SCORE_ENTRY_COUNT - 1;
  // anything outside is refused with -1, the same answer as for a score that is too low.
  EXPECT_EQ(insert_score(entry, 5, 4, 10, "BAD"), -1);
  EXPECT_EQ(insert_score(entry, -1, 4, 10, "BAD"), -1);
  EXPECT_EQ(insert_score(entry, 0, 2, 10, "BAD"), -1);
  EXPECT_EQ(insert_score(entry, 0, 6, 10, "BAD"), -1);
  EXPECT_EQ(insert_score(SCORE_ENTRY_COUNT, 0, 3, 10, "BAD"), -1);
  EXPECT_EQ(insert_score(entry + 1, 0, 3, 10, "BAD"), -1) << "a free entry";
}

TEST_F(SaveFiles, RenewEntry) {
  for (int i = 0; i < 4; ++i) scores_image.entries[i].entry_flags = i;
  renew_score_entry(2);
  // The renewed entry gets age 0 and the dirty mark. All other used entries age by one, older ones
  // such as 3 included, and the free one stays free.
  const int32_t want[] = {1, 2, static_cast<int32_t>(SCORE_ENTRY_DIRTY), 4, SCORE_ENTRY_FREE};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(scores_image.entries[i].entry_flags, want[i]) << i;
  // Renewing an entry of age 0 ages nothing, so playing the same song again and again does not
  // drive the others towards the limit.
  renew_score_entry(2);  // already the newest
  for (int i = 0; i < 5; ++i) EXPECT_EQ(scores_image.entries[i].entry_flags, want[i]) << i;
}

}  // namespace
