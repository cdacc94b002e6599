// The dead ends of the song selection, met as a player meets them: song_select() runs whole,
// a scripted player looks at every frame (painted from the recorded calls and read cell by
// cell) and presses keys, and what was said is read off the screen and standard output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "chart/midi_reader.h"
#include "chart/song_preparation.h"
#include "frontend/fixed_songs.h"
#include "frontend/notice.h"
#include "frontend/song_preview.h"
#include "frontend/song_selection.h"
#include "input/keyboard_definition.h"
#include "library/save_files.h"
#include "library/song_library.h"
#include "online/link_state.h"
#include "tests/chart/midi_writer.h"
#include "tests/support/recorded_screen.h"
#include "tests/support/screen_steps.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr Rgb NOTICE_INK = {240, 240, 0};  // 0xFF00F0F0
constexpr Rgb LIT = {0, 255, 0};           // 0xFF00FF00, the highlighted line
constexpr Rgb TITLE_INK = {240, 240, 0};   // 0xFF00F0F0, a title not highlighted
constexpr Rgb WHITE = {255, 255, 255};
constexpr uint16_t MS_DIVISION = 500;  // one tick is one millisecond at the default tempo
constexpr int32_t GIVE_UP_FRAMES = 400;

const ScreenText& reader() {
  static const ScreenText text;
  return text;
}

std::string notice_on(const Capture& s) { return reader().read_centred(s, NOTICE_Y, NOTICE_INK); }

// The first song line of the list (below the device line), highlighted.
std::string lit_title(const Capture& s) { return reader().read(s, 0, 66, LIT, 20); }

// One step of a scripted player: when `seen` holds, it presses `key` (on every other frame,
// so that each press is a new one) until the next step's screen shows.
struct Step {
  const char* what;
  std::function<bool(const Capture&)> seen;
  int32_t key;
};

// Runs body (a screen loop) with the player looking at every frame: the calls recorded since
// the frame before, painted, at the frame's keyboard poll. Returns how many steps were seen.
size_t play_steps(const std::vector<Step>& steps, const std::function<void()>& body) {
  size_t at = 0;
  bool reached = false;
  int32_t held = 0;
  int frames = 0;
  scripted_input_on_poll = [&] {
    if (recording.calls.empty()) return;  // a later poll of the same frame
    const Capture s = recorded_screen();
    start_recording();
    ++frames;
    if (held) scripted_set_key(held, false);
    const bool was_held = held != 0;
    held = 0;
    if (at + 1 < steps.size() && reached && steps[at + 1].seen(s)) ++at;
    if (!reached && steps[at].seen(s)) reached = true;
    if (frames > GIVE_UP_FRAMES) {
      held = was_held ? 0 : SYM_ESCAPE;  // the screens all leave on Escape
    } else if (reached && steps[at].seen(s) && !was_held) {
      held = steps[at].key;
    }
    if (held) scripted_set_key(held, true);
  };
  body();
  scripted_input_on_poll = nullptr;
  if (held) scripted_set_key(held, false);
  return reached ? at + 1 : 0;
}

class DeadEnds : public ::testing::Test {
 protected:
  TempFolder songs;

  void SetUp() override {
    start_screen_test(false);
    init_save_images();
    session.online = 0;
    session.two_players = 0;
    session.selected_song = 0;
    song_count = 0;
    set_songs_folder(songs.folder());
  }

  static void set_songs_folder(const std::string& folder) {
    std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%s", folder.c_str());
  }

  // A song folder with song.ini, notes.mid when given, and a stand-in rhythm.ogg when asked.
  void write_song(const std::string& folder, const std::string& name, const Bytes* notes,
                  bool rhythm_track = false) {
    const fs::path path = songs.path / folder;
    fs::create_directories(path);
    const std::string ini = "name=" + name + "\nartist=Band\n";
    ASSERT_TRUE(write_bytes((path / "song.ini").string(), ini.data(), ini.size()));
    if (notes) {
      ASSERT_TRUE(write_bytes((path / "notes.mid").string(), *notes));
    }
    if (rhythm_track) {
      ASSERT_TRUE(write_bytes((path / "rhythm.ogg").string(), "x", 1));
    }
  }

  // song_select() played through the steps; its result, with standard output kept in printed.
  int32_t select_with(const std::vector<Step>& steps, size_t* seen, std::string* printed) {
    int32_t result = -1;
    testing::internal::CaptureStdout();
    *seen = play_steps(steps, [&] { result = song_select(); });
    *printed = testing::internal::GetCapturedStdout();
    return result;
  }
};

Step list_with(const char* what, const std::string& title, int32_t key) {
  return {what, [title](const Capture& s) { return lit_title(s) == " " + title + std::string(20 - 1 - title.size(), ' '); }, key};
}

Step notice_of(const std::string& text) {
  return {"the notice", [text](const Capture& s) { return notice_on(s) == text; }, SYM_F1};
}

TEST_F(DeadEnds, NoticeIsOneCentredLineForTwoSecondsOrUntilAKey) {
  int32_t frames = 0;
  scripted_input_on_poll = [&] { frames += recording.calls.empty() ? 0 : 1; start_recording(); };
  testing::internal::CaptureStdout();
  show_notice("Nothing to see");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nothing to see\n");
  EXPECT_EQ(frames, NOTICE_FRAMES);

  size_t seen = 0;
  testing::internal::CaptureStdout();
  seen = play_steps({notice_of("Nothing to see"), {"after", [](const Capture&) { return false; }, 0}},
                    [] { show_notice("Nothing to see"); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(seen, 1u);
  frames = 0;
  scripted_input_on_poll = [&] {
    if (recording.calls.empty()) return;
    start_recording();
    scripted_set_key(SYM_RETURN, ++frames == 3);
  };
  testing::internal::CaptureStdout();
  show_notice("Nothing to see");
  testing::internal::GetCapturedStdout();
  scripted_input_on_poll = nullptr;
  scripted_set_key(SYM_RETURN, false);
  EXPECT_EQ(frames, 3) << "a key ends it in the frame it is pressed";
}

TEST_F(DeadEnds, NoSongsFoundTellsTheFolderCutToFitThenTheMenuFollows) {
  const std::string empty = songs.folder();
  fs::create_directories(songs.path / "not_a_song");  // a folder without song.ini
  struct Case {
    const char* what;
    std::string folder;
    std::string shown;  // after "No songs found in "
  };
  const Case cases[] = {
      {"a missing folder", "/nowhere/", "/nowhere/"},
      {"a short folder", "/tmp/Caf\xC3\xA9/", "/tmp/Caf\xE9/"},
      {"a folder without songs", empty, "..." + empty.substr(empty.size() - 19)},
      {"a long UTF-8 folder", "/media/" + std::string(10, 'x') + "/\xC3\x9C" "ber S\xC3\xA4nger/",
       "...xxxxxx/\xDC" "ber S\xE4nger/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    song_count = 0;
    set_songs_folder(c.folder);
    const std::string text = "No songs found in " + c.shown;
    ASSERT_LE(text.size(), 40u);
    size_t seen = 0;
    std::string printed;
    EXPECT_EQ(select_with({notice_of(text)}, &seen, &printed), SONG_SELECT_BACK);
    EXPECT_EQ(seen, 1u) << "shown on the panel";
    EXPECT_NE(printed.find(latin1_to_utf8(text).substr(0, 18)), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 1), "\n");
    EXPECT_EQ(session.online.load(), 0);
  }
}

TEST_F(DeadEnds, SongWithoutChartIsToldAndTheListStays) {
  MidiEvents tempo_only;
  put_tempo(tempo_only, 0, 500000);
  const Bytes no_notes = midi_file(MS_DIVISION, {tempo_only});
  MidiEvents beyond;
  for (uint32_t k = 0; k < 5; ++k) put_note(beyond, 1000 + 500 * k, 65 + 12 * (k % 4), 100);  // fret 6
  const Bytes no_frets = midi_file(MS_DIVISION, {beyond});
  struct Case {
    const char* what;
    const Bytes* notes;
  };
  const Case cases[] = {{"no notes.mid", nullptr}, {"only a tempo", &no_notes}, {"notes off every fret", &no_frets}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(songs.path / "lonely");
    write_song("lonely", "Lonely", c.notes);
    song_count = 0;
    size_t seen = 0;
    std::string printed;
    const int32_t result = select_with({list_with("the list", "Lonely", SYM_F1), notice_of(NOTICE_NO_CHART),
                                        list_with("the list again", "Lonely", SYM_F2)},
                                       &seen, &printed);
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(result, SONG_SELECT_BACK);
    EXPECT_NE(printed.find(std::string(NOTICE_NO_CHART) + "\n"), std::string::npos) << printed;
  }
}

TEST_F(DeadEnds, ChoosingASongWithoutChartDuringThePreviewStopsItAndTellsAfterwards) {
  write_song("lonely", "Lonely", nullptr);
  scan_song_folder(nullptr);
  ASSERT_EQ(song_count, 1);
  SongSelect screen;
  song_select_enter(screen);
  scripted_set_key(SYM_F1, true);
  EXPECT_TRUE(song_preview_input(screen)) << "the preview stops";
  scripted_set_key(SYM_F1, false);
  EXPECT_STREQ(screen.notice, NOTICE_NO_CHART);
  EXPECT_EQ(screen.view, SELECT_BROWSE);
  EXPECT_EQ(song_preview_over(screen), SELECT_STAY) << "the list stays";
}

// Two tracks (tempo and lead) with MEDIUM lead notes only; a rhythm.ogg offers "RHYTHM".
Bytes lead_medium_only() {
  MidiEvents tempo, lead;
  put_tempo(tempo, 0, 500000);
  for (uint32_t k = 0; k < 7; ++k) put_note(lead, 1000 + 500 * k, 72 + k % 5, 100);
  return midi_file(MS_DIVISION, {tempo, lead});
}

TEST_F(DeadEnds, TheChartLoadedIsTheOneChosenAndAnEmptyOneIsTold) {
  const Bytes notes = lead_medium_only();
  write_song("pair", "Pair", &notes, true);
  struct Case {
    const char* what;
    std::vector<int32_t> keys;  // from the list; the last one chooses the level
    int32_t chart;
    int32_t prepared;
    int32_t notes_total;
  };
  const Case cases[] = {
      // The rhythm part falls back to the lead part, whose EASY chart is empty.
      {"rhythm, three keys", {SYM_F1, SYM_DOWN, SYM_F1, SYM_F1}, MIDI_EASY, PREPARE_NO_NOTES, 0},
      {"guitar, three keys", {SYM_F1, SYM_F1, SYM_DOWN, SYM_F1}, MIDI_MEDIUM, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    song_count = 0;
    SongSelect screen;
    song_select_enter(screen);
    ASSERT_TRUE(song_select_find_songs(screen));
    screen.preview_wanted = 0;
    SelectStep step = SELECT_STAY;
    for (int32_t key : c.keys) {
      scripted_set_key(key, true);
      start_recording();
      song_select_frame_begin(screen);
      step = song_select_frame_end(screen);
      scripted_set_key(key, false);
      start_recording();
      song_select_frame_begin(screen);
      song_select_frame_end(screen);
    }
    ASSERT_EQ(step, SELECT_PLAY);
    EXPECT_EQ(chosen_chart(screen), c.chart);
    EXPECT_EQ(load_chosen_song(screen), c.prepared);
    EXPECT_EQ(players[0].notes_total.load(), c.notes_total);
  }

  song_count = 0;
  size_t seen = 0;
  std::string printed;
  const auto row_lit = [](const char* row) {
    return [row](const Capture& s) { return reader().read(s, 100, 126, LIT, 14) == std::string(row) + std::string(14 - std::strlen(row), ' '); };
  };
  const auto second_row_lit = [](const Capture& s) { return reader().read(s, 100, 156, LIT, 6) == "RHYTHM"; };
  const int32_t result = select_with({list_with("the list", "Pair", SYM_F1), {"GUITAR lit", row_lit("GUITAR"), SYM_DOWN},
                                      {"RHYTHM lit", second_row_lit, SYM_F1},
                                      {"only 3 KEYS SPECIAL", row_lit("3 KEYS SPECIAL"), SYM_F1},
                                      notice_of(NOTICE_NO_CHART), list_with("the list again", "Pair", SYM_F2)},
                                     &seen, &printed);
  EXPECT_EQ(seen, 6u);
  EXPECT_EQ(result, SONG_SELECT_BACK);
  EXPECT_NE(printed.find(std::string(NOTICE_NO_CHART) + "\n"), std::string::npos) << printed;
}

// The client's side, its link words set as its thread leaves them once the server's start
// message is in.
class OnlineClient : public DeadEnds {
 protected:
  void SetUp() override {
    DeadEnds::SetUp();
    session.online = 1;
    session.is_server = 0;
    session.two_players = 1;
  }
  void TearDown() override {
    link_state.~LinkState();
    new (&link_state) LinkState();
    session.online = 0;
    session.two_players = 0;
  }
  static void receive_start(const SongMessage& start) {
    link_state.client_start_message.store(&start);
    link_state.client_start_kind = PKT_START;
    link_state.client_request = REQUEST_HAVE_START;
  }
};

// The level of the message says how to play; its chart byte says what to load.
TEST_F(OnlineClient, LoadsTheStartMessagesChartNotTheLevels) {
  MidiEvents lead;
  put_note(lead, 1000, 72, 100);  // one MEDIUM note, the three-fret level's chart by the rule
  put_note(lead, 2000, 84, 100);  // two HARD ones
  put_note(lead, 2500, 85, 100);
  const Bytes notes = midi_file(MS_DIVISION, {lead});
  write_song("shared", "Shared", &notes);
  SongMessage start{};
  std::snprintf(start.title, sizeof start.title, "Shared");
  std::snprintf(start.artist, sizeof start.artist, "Band");
  start.kind = PKT_START;
  start.chart = MIDI_HARD;
  start.difficulty = DIFFICULTY_THREE_KEYS;
  start.three_key = 1;
  start.cooperative = 0;
  receive_start(start);
  EXPECT_EQ(song_select(), SONG_SELECT_PLAY);
  EXPECT_EQ(session.difficulty.load(), DIFFICULTY_THREE_KEYS);
  EXPECT_EQ(players[0].notes_total.load(), 2) << "the HARD chart of the message";
}

TEST_F(OnlineClient, WithoutSongsTellsTheFolderAndLeavesOnlinePlay) {
  size_t seen = 0;
  std::string printed;
  const std::string text = "No songs found in ..." + songs.folder().substr(songs.folder().size() - 19);
  EXPECT_EQ(select_with({notice_of(text)}, &seen, &printed), SONG_SELECT_BACK);
  EXPECT_EQ(seen, 1u);
  EXPECT_EQ(printed, text + "\n");
  EXPECT_EQ(session.online.load(), 0);
}

TEST_F(DeadEnds, FixedSongsCarryAStarInTheListsColours) {
  const Bytes notes = lead_medium_only();
  write_song("a", "Alpha", &notes);
  write_song("b", "B\xC3\xAAta", &notes);  // drawn "B\xEAta", stored and sorted as UTF-8
  song_count = 0;
  scan_song_folder(nullptr);
  sort_song_list(song_table, song_count);
  ASSERT_EQ(song_count, 2);
  const std::string stored(song_table[1].name);
  SongSelect screen;
  song_select_enter(screen);
  const SongFileSizes sizes = song_file_sizes(song_table[1].folder);
  EXPECT_EQ(toggle_fixed_song(song_table[1], sizes, 0), 1);

  // The title lines of the two songs, each read in the colour its highlight gives it.
  const auto titles = [&] {
    start_recording();
    song_select_frame_begin(screen);
    const Capture s = recorded_screen();
    const bool first = session.selected_song.load() == 0;
    return reader().read(s, 0, 66, first ? LIT : TITLE_INK, 6) + "|" +
           reader().read(s, 0, 116, first ? TITLE_INK : LIT, 6);
  };
  song_select_enter(screen);  // a new visit finds the fixed song
  EXPECT_EQ(titles(), " Alpha|*B\xEAta ");
  session.selected_song = 1;
  EXPECT_EQ(titles(), " Alpha|*B\xEAta ");

  // Unfixed from the preview: the star goes at once.
  scripted_set_key(SYM_F3, true);
  screen.sizes = sizes;
  screen.marked_index = 1;
  EXPECT_TRUE(song_preview_input(screen));
  scripted_set_key(SYM_F3, false);
  EXPECT_EQ(titles(), " Alpha| B\xEAta ");
  EXPECT_EQ(std::string(song_table[1].name), stored);
}

TEST_F(DeadEnds, KeyBindingsShowTheKeysNamesCutToTheField) {
  scripted_set_key_name(SYM_F1, "f1");
  scripted_set_key_name(SYM_RETURN, "return");
  scripted_set_key_name(SYM_UP, "up");
  scripted_set_key_name(303, "right shift");
  scripted_set_key_name(SYM_A, "a name far too long for the field");
  const int32_t keys[] = {SYM_F1, SYM_RETURN, SYM_UP, 303, SYM_A, SYM_B};
  const char* shown[] = {"F1", "Return", "Up", "Right Shift", "A Name Far Too L", "98"};
  KeyboardDefinition screen;
  for (int32_t key : keys) {
    scripted_queue_key_event(SOURCE_KEY_DOWN, key);
    start_recording();
    keyboard_definition_frame(screen);
  }
  start_recording();
  keyboard_definition_frame(screen);
  const Capture s = recorded_screen();
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const std::string want = std::string(": ") + shown[row];
    EXPECT_EQ(reader().read(s, 240, 104 + 32 * row, WHITE, 2 + KEY_NAME_FIELD + 1),
              want + std::string(2 + KEY_NAME_FIELD + 1 - want.size(), ' '));
  }
}

}  // namespace
