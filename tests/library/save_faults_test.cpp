// Save files under faults: a full disk, a read-only folder, a locked folder with writable files
// and a process killed while it saves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/game_state.h"
#include "frontend/main_menu.h"
#include "frontend/results_screen.h"
#include "library/options_file.h"
#include "library/save_files.h"
#include "library/song_library.h"
#include "render/text.h"
#include "tests/support/screen_steps.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uid_t NOBODY = 65534;
constexpr char SONG[] = "Song";
constexpr char BAND[] = "Band";
constexpr uint32_t FIRST_SCORE = 1000;

// The three files as they are on disk.
struct SavedFiles {
  std::vector<uint8_t> settings, scores, online;
  bool operator==(const SavedFiles&) const = default;
};

SavedFiles read_saved_files() {
  return {read_bytes(SETTINGS_FILE_NAME), read_bytes(SCORES_FILE_NAME), read_bytes(ONLINE_FILE_NAME)};
}

// Changes to every file's image since the previous save: settings, a score, the accounts.
void change_everything(uint32_t score) {
  settings.pcm_volume = static_cast<int32_t>(score % 101);
  insert_score(find_score_entry(SONG, BAND), 0, 3, score, "NEW");
  std::snprintf(own_server.name, sizeof own_server.name, "Save %u", score % 10000);
  online_image.magic = 0;
}

// The text strips text_printf draws for the failure notice, as the notice's frame draws them.
std::vector<Call> notice_strips() {
  start_recording();
  text_size = 2;
  text_colour = 0xFFFFFFFF;
  text_cursor_x = 16;
  text_cursor_y = 16;
  text_printf("MEMORY CARD: ERROR SAVING SONG DATAS");
  std::vector<Call> strips = recording.calls;
  reset_text_state();
  start_recording();
  return strips;
}

// Whether the recording holds those strips, one after the other, on a black background.
bool notice_shown(const std::vector<Call>& strips) {
  if (background_colour != 0xFF000000 || strips.empty()) return false;
  auto same = [](const Call& a, const Call& b) {
    if (a.op != b.op || a.vertices.size() != b.vertices.size()) return false;
    for (size_t i = 0; i < a.vertices.size(); ++i) {
      const RecordedVertex &p = a.vertices[i], &q = b.vertices[i];
      if (p.colour != q.colour || p.x != q.x || p.y != q.y) return false;
    }
    return true;
  };
  const std::vector<Call>& calls = recording.calls;
  for (size_t start = 0; start + strips.size() <= calls.size(); ++start) {
    size_t k = 0;
    while (k < strips.size() && same(calls[start + k], strips[k])) ++k;
    if (k == strips.size()) return true;
  }
  return false;
}

// Each test saves into its own folder, the current folder, which a test may replace by a
// small disk or make read-only. Mounts are made in a mount namespace of this process alone.
class SaveFaults : public ::testing::Test {
 protected:
  TempFolder dir;
  std::filesystem::path previous = std::filesystem::current_path();
  std::string mounted;

  void SetUp() override {
    start_screen_test(false);
    session.save_data_missing = 0;
    init_save_images();
    std::filesystem::current_path(dir.path);
    song_table[0] = SongEntry{};
    std::strcpy(song_table[0].name, SONG);
    std::strcpy(song_table[0].artist, BAND);
    song_count = 1;
  }

  void TearDown() override {
    std::filesystem::current_path(previous);
    if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
    chmod(dir.path.c_str(), 0700);
  }

  // The files of a first save: settings, one song's hall of fame and the accounts.
  static SavedFiles first_save() {
    insert_score(claim_score_entry(SONG, BAND), 0, 3, FIRST_SCORE, "OLD");
    online_image.magic = 0;
    EXPECT_EQ(save_all(), 0);
    SavedFiles files = read_saved_files();
    EXPECT_EQ(files.settings.size(), static_cast<size_t>(SETTINGS_FILE_SIZE));
    EXPECT_EQ(files.scores.size(), static_cast<size_t>(SCORES_FILE_SIZE));
    EXPECT_EQ(files.online.size(), static_cast<size_t>(ONLINE_FILE_SIZE));
    return files;
  }

  static bool private_mounts() {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }

  // The current folder becomes read-only, for root too when mounts may be made.
  bool make_folder_read_only() {
    const std::string here = std::filesystem::current_path().string();
    if (private_mounts() && mount(here.c_str(), here.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      mounted = here;
      if (mount(nullptr, here.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return false;
    } else if (geteuid() == 0 || chmod(here.c_str(), 0555) != 0) {
      return false;
    }
    std::filesystem::current_path(here);  // into the mount laid over the folder
    return access(".", W_OK) != 0;
  }

  // A 256 KB disk as the current folder.
  bool move_to_small_disk() {
    const std::string card = dir.file("card");
    std::filesystem::create_directory(card);
    if (!private_mounts() || mount("tmpfs", card.c_str(), "tmpfs", 0, "size=256k") != 0) return false;
    mounted = card;
    std::filesystem::current_path(card);
    return true;
  }

  // The files load again, as at the next start.
  static void expect_loadable() {
    init_save_images();
    load_save_files();
    EXPECT_EQ(session.save_data_missing.load() & SAVE_DATA_MISSING, 0);
    EXPECT_EQ(find_score_entry(SONG, BAND), 0);
  }
};

TEST_F(SaveFaults, FullDiskKeepsThePreviousFiles) {
  if (!move_to_small_disk()) GTEST_SKIP() << "no rights to mount a small disk";
  const SavedFiles before = first_save();
  // The rest of the disk taken: no copy of any file fits any more.
  {
    FILE* filler = std::fopen("filler", "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  change_everything(FIRST_SCORE + 1);
  EXPECT_EQ(save_all(), -1);
  EXPECT_TRUE(read_saved_files() == before);
  EXPECT_FALSE(std::filesystem::exists(std::string(SETTINGS_FILE_NAME) + ".tmp"));

  // Room again: the changes that were not saved are written by the next save.
  std::filesystem::remove("filler");
  ASSERT_EQ(save_all(), 0);
  expect_loadable();
  EXPECT_EQ(settings.pcm_volume.load(), static_cast<int32_t>((FIRST_SCORE + 1) % 101));
  EXPECT_EQ(scores_image.entries[0].scores[0][0][0].score, FIRST_SCORE + 1);
  EXPECT_STREQ(own_server.name, "Save 1001");
}

TEST_F(SaveFaults, ReadOnlyFolderKeepsTheFilesAndTheMainMenuShowsTheError) {
  const SavedFiles before = first_save();
  if (!make_folder_read_only()) GTEST_SKIP() << "the folder cannot be made read-only here";
  change_everything(FIRST_SCORE + 1);
  const std::vector<Call> strips = notice_strips();

  // "Single Player" chosen at the first poll of the menu.
  scripted_input_on_poll = [] { scripted_set_key(SYM_RETURN, true); };
  main_menu();
  scripted_input_on_poll = nullptr;
  EXPECT_TRUE(notice_shown(strips));
  EXPECT_TRUE(read_saved_files() == before);
  EXPECT_TRUE(scores_image.entries[0].entry_flags & SCORE_ENTRY_DIRTY) << "the new score stays to be saved";
  expect_loadable();
  EXPECT_EQ(scores_image.entries[0].scores[0][0][0].score, FIRST_SCORE);
}

TEST_F(SaveFaults, ReadOnlyFolderAfterAHallOfFamePlaceShowsTheError) {
  first_save();
  if (!make_folder_read_only()) GTEST_SKIP() << "the folder cannot be made read-only here";
  const std::vector<Call> strips = notice_strips();
  session.two_players = 0;
  session.speed_quarters = 4;
  session.difficulty = DIFFICULTY_EASY;
  session.selected_song = 0;
  players[0].notes_hit = players[0].notes_total = 50;
  players[0].score = FIRST_SCORE * 2;
  players[0].rock_meter = 64;

  // Confirm on every other frame: past the results, then through the three initials.
  int32_t polls = 0;
  scripted_input_on_poll = [&polls] { scripted_set_key(SYM_RETURN, (++polls / 2) % 2 == 0); };
  show_results();
  scripted_input_on_poll = nullptr;
  EXPECT_TRUE(notice_shown(strips));
  const int32_t entry = find_score_entry(SONG, BAND);
  ASSERT_EQ(entry, 0);
  EXPECT_EQ(scores_image.entries[entry].scores[0][2][0].score, FIRST_SCORE * 2);
  EXPECT_TRUE(scores_image.entries[entry].entry_flags & SCORE_ENTRY_DIRTY);
}

// A child that saves changed files over and over is killed at random moments; every time,
// the files it leaves load, each one whole: the old contents or one of the child's saves.
TEST_F(SaveFaults, KillDuringASaveLeavesLoadableFiles) {
  const SavedFiles before = first_save();
  std::mt19937 random(11);
  int32_t rounds_saved = 0;  // rounds in which the child got at least one save through
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::fclose(stdout);  // "fail" lines of a child are of no interest
      for (uint32_t score = FIRST_SCORE + 1 + 1000 * round;; ++score) {
        change_everything(score);
        save_all();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const SavedFiles after = read_saved_files();
    if (!(after == before)) ++rounds_saved;
    ASSERT_EQ(after.settings.size(), before.settings.size());
    ASSERT_EQ(after.scores.size(), before.scores.size());
    ASSERT_EQ(after.online.size(), before.online.size());
    SettingsImage saved_settings;
    std::memcpy(&saved_settings, after.settings.data(), sizeof saved_settings);
    EXPECT_LE(saved_settings.pcm_volume, 100);
    ScoresImage saved_scores;
    std::memcpy(&saved_scores, after.scores.data(), sizeof saved_scores);
    EXPECT_EQ(saved_scores.magic, SAVE_MAGIC);
    EXPECT_STREQ(saved_scores.entries[0].title, SONG);
    EXPECT_GE(saved_scores.entries[0].scores[0][0][0].score, FIRST_SCORE);
    OnlineImage saved_online;
    std::memcpy(&saved_online, after.online.data(), sizeof saved_online);
    EXPECT_EQ(saved_online.magic, ONLINE_MAGIC);
    const std::string server = saved_online.server.name;
    EXPECT_TRUE(server == "My Server" || server.rfind("Save ", 0) == 0) << server;

    const int32_t stored_volume = saved_settings.pcm_volume;
    expect_loadable();
    EXPECT_EQ(settings.pcm_volume.load(), stored_volume);
  }
  EXPECT_GT(rounds_saved, 0);
}

// A folder that takes no new file, holding files that may be written (a shared folder, files of
// the user in someone else's folder): the save writes the files in place. Root may add files
// anywhere, so as root the save runs as nobody, in a folder of root's that holds nobody's files.
TEST_F(SaveFaults, LockedFolderWithWritableFilesSavesInPlace) {
  first_save();
  const std::string here = std::filesystem::current_path().string();
  const bool as_root = geteuid() == 0;
  if (as_root) {
    for (const char* name : {SETTINGS_FILE_NAME, SCORES_FILE_NAME, ONLINE_FILE_NAME, OPTIONS_FILE_NAME})
      ASSERT_EQ(chown(name, NOBODY, NOBODY), 0);
  }
  ASSERT_EQ(chmod(here.c_str(), as_root ? 0755 : 0555), 0);
  if (as_root) {
    ASSERT_EQ(seteuid(NOBODY), 0);
  }
  const bool locked = eaccess(".", W_OK) != 0 && eaccess(SCORES_FILE_NAME, W_OK) == 0;
  change_everything(FIRST_SCORE + 1);
  const int saved = save_all();
  if (as_root && seteuid(0) != 0) std::abort();
  ASSERT_TRUE(locked) << "the folder could not be locked with its files writable";
  EXPECT_EQ(saved, 0);
  EXPECT_FALSE(std::filesystem::exists(std::string(SCORES_FILE_NAME) + ".tmp"));
  expect_loadable();
  EXPECT_EQ(settings.pcm_volume.load(), static_cast<int32_t>((FIRST_SCORE + 1) % 101));
  EXPECT_EQ(scores_image.entries[0].scores[0][0][0].score, FIRST_SCORE + 1);
  EXPECT_STREQ(own_server.name, "Save 1001");
}

// Waits for the opening of `name` in the watched folder; false after a second without it.
bool wait_for_open(int watch_fd, const char* name) {
  alignas(inotify_event) char buffer[4096];
  pollfd p{watch_fd, POLLIN, 0};
  while (poll(&p, 1, 1000) == 1) {
    const ssize_t got = read(watch_fd, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::strcmp(event->name, name) == 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

void drain(int watch_fd) {
  char buffer[4096];
  while (read(watch_fd, buffer, sizeof buffer) > 0) {
  }
}

// One save of one set of changes, in a child of its own that ends when the save is done. Two
// score entries change, so that a save writing entry by entry could be caught between them.
pid_t start_one_save(uint32_t score) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    std::fclose(stdout);  // "fail" lines of a child are of no interest
    change_everything(score);
    insert_score(claim_score_entry("Second song", BAND), 1, 4, score, "TWO");
    _exit(save_all() == 0 ? 0 : 1);
  }
  return child;
}

void restore_files(const SavedFiles& files) {
  write_bytes(SETTINGS_FILE_NAME, files.settings);
  write_bytes(SCORES_FILE_NAME, files.scores);
  write_bytes(ONLINE_FILE_NAME, files.online);
}

// A save killed at random moments counted from the opening of one of its files (inotify), the
// moments spread over the whole save: afterwards each file is byte for byte the old one or the
// new one, and the next start removes what the killed save left and loads the files.
TEST_F(SaveFaults, KillAtAnyMomentOfASaveLeavesEachFileOldOrNew) {
  const SavedFiles before = first_save();
  constexpr uint32_t NEW_SCORE = FIRST_SCORE + 1;
  const int watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch_fd, 0);
  ASSERT_GE(inotify_add_watch(watch_fd, ".", IN_OPEN | IN_CREATE), 0);
  // The files and their first opening in a save: the settings' temporary file opens first,
  // the scores file is read before its temporary file is written.
  const std::string settings_temporary = std::string(SETTINGS_FILE_NAME) + ".tmp";
  const char* opened[] = {settings_temporary.c_str(), SCORES_FILE_NAME};

  // The save uninterrupted: the new files, and how long a save takes after each opening.
  using Clock = std::chrono::steady_clock;
  SavedFiles after_save;
  std::chrono::nanoseconds duration[2]{};
  for (int k = 0; k < 2; ++k) {
    restore_files(before);
    drain(watch_fd);
    const pid_t child = start_one_save(NEW_SCORE);
    ASSERT_TRUE(wait_for_open(watch_fd, opened[k]));
    const Clock::time_point start = Clock::now();
    int status = 0;
    waitpid(child, &status, 0);
    duration[k] = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    after_save = read_saved_files();
  }
  ASSERT_FALSE(after_save.settings == before.settings);
  ASSERT_FALSE(after_save.scores == before.scores);
  ASSERT_FALSE(after_save.online == before.online);

  std::mt19937 random(23);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    restore_files(before);
    drain(watch_fd);
    const int k = round % 2;
    const pid_t child = start_one_save(NEW_SCORE);
    ASSERT_TRUE(wait_for_open(watch_fd, opened[k]));
    const Clock::time_point start = Clock::now();
    const auto delay = std::chrono::nanoseconds(random() % (duration[k].count() + 1));
    while (Clock::now() - start < delay) {
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    const SavedFiles after = read_saved_files();
    EXPECT_TRUE(after.settings == before.settings || after.settings == after_save.settings);
    EXPECT_TRUE(after.scores == before.scores || after.scores == after_save.scores);
    EXPECT_TRUE(after.online == before.online || after.online == after_save.online);

    // The next start, in a child so that this process keeps the images of the old files.
    std::fflush(stdout);
    const pid_t next = fork();
    if (next == 0) {
      load_save_files();
      bool clean = true;
      for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().extension() == ".tmp") clean = false;
      }
      _exit(clean && find_score_entry(SONG, BAND) == 0 ? 0 : 1);
    }
    waitpid(next, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stray files or unloadable files";
  }
  close(watch_fd);
}

}  // namespace
