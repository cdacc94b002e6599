// The walkthrough of both programs with real key presses, each on its own Xvfb display.
//
// From start-up through the title and the menus, a song left through the pause menu, a whole
// song to the results and the hall of fame, to "Program Exit" and the save files it leaves.
// Keys go in through the XTest extension, screens are read back with XGetImage and kept as PNG
// in walkthrough_output/<program>/ of the test's build folder (remade on every run). The song's
// audio goes through SDL's disk driver in real time; the size of that file is the clock the
// strums are timed by.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/save_files.h"
#include "tests/chart/midi_writer.h"
#include "tests/player/key_pacing.h"
#include "tests/player/screen_reading.h"
#include "tests/player/song_clock.h"
#include "tests/program/worker/worker_harness.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"
// The key names only (macros); the X connection is the support file's.
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// ---- The song ----------------------------------------------------------------------------

constexpr uint16_t DIVISION = 480;     // ticks per quarter note at the default 500 ms tempo
constexpr uint8_t EXPERT_FRET_1 = 96;  // the only difficulty charted: EXPERT, fret 1 only
constexpr int LEAD_IN_MS = 5000;
// The song clock follows the frame ticks between resyncs with the audio every 2000 ms of audio,
// and falls behind it when a loaded machine makes the frames skip ticks. Each note is placed so
// that it is struck in the first 500 ms after a resync (audio at 2000 k + 5000 + 900 + 150 ms),
// where the lag is least. Four hits of six give the three stars the hall of fame asks for.
constexpr int NOTE_COUNT = 6;
constexpr int FIRST_NOTE_MS = 900;  // chart time, after the lead-in
constexpr int NOTE_SPACING_MS = 2000;
constexpr int NOTE_LENGTH_MS = 100;  // shorter than two rows: no sustain
constexpr double TRACK_SECONDS = 12.0;
constexpr const char* ARTIST = "Walk Tester";
// Sorted by title: "Alpha Walk" is song 0, "Beta Walk" song 1.
constexpr const char* SONG_TITLES[2] = {"Alpha Walk", "Beta Walk"};

int note_ms(int i) { return FIRST_NOTE_MS + NOTE_SPACING_MS * i; }

bool write_song(const fs::path& folder, const char* title) {
  fs::create_directories(folder);
  MidiEvents notes;
  for (int i = 0; i < NOTE_COUNT; ++i)
    put_note(notes, static_cast<uint32_t>(note_ms(i)) * DIVISION / 500, EXPERT_FRET_1,
             NOTE_LENGTH_MS * DIVISION / 500);
  // No spaces around "=": song.ini values keep them.
  const std::string ini = std::string("[song]\nname=") + title + "\nartist=" + ARTIST + "\n";
  return write_bytes((folder / "song.ini").string(), ini.data(), ini.size()) &&
         write_bytes((folder / "notes.mid").string(), midi_file(DIVISION, {notes})) &&
         encode_tone((folder / "guitar.ogg").string(), {440, 0.2, TRACK_SECONDS}) &&
         encode_tone((folder / "song.ogg").string(), {220, 0.2, TRACK_SECONDS});
}

// ---- Timing of the strums ----------------------------------------------------------------

// On the song clock the scripted player follows, a head can be struck from about 125 to 390 ms
// after its chart time with frames on time: the judge's window, and the frame position trailing
// that clock by up to 40 ms. Lost frame ticks move the window later. Three strums 120 ms apart hit
// the head for a lag of up to about 300 ms; the strums after the hit meet the played head or count
// as bad strums, which cost no accuracy.
constexpr int STRUM_OFFSETS_MS[] = {200, 320, 440};
constexpr int STRUM_HOLD_MS = 70;
constexpr int FRET_DOWN_MS = 4000;  // fret 1 is held through all the notes from here
constexpr int PAUSE_AT_MS = LEAD_IN_MS + 2500;
constexpr int FIRST_PLAY_SHOT_MS = LEAD_IN_MS + 1200;
constexpr int FULL_PLAY_SHOT_MS = LEAD_IN_MS + 4200;  // between the strums of notes 1 and 2
constexpr int RESULTS_LOCK_MS = 1500;  // the results screen reads no keys for its first 45 frames

// ---- Screens only the walk looks for -------------------------------------------------------

// Colours as the programs put them on the screen (Colour32 0xAABBGGRR of the front end).
constexpr Rgb HEADING = {144, 144, 255};  // 0xFFFF9090, the song list's device line
constexpr Rgb TITLE_BAND = {0, 0, 240};   // 0xFFF00000 behind the title lines

bool title_screen(const Capture& s) { return s.count({0, 0, 640, 480}, TITLE_BAND) > 2000; }

// The list of the two songs with song i highlighted: the device line, then one line of 50
// pixels per song.
Probe song_list_of_two(int song) {
  return [song](const Capture& s) {
    const int y = 66 + 50 * song;
    return hint_bar(s, true) && s.count({0, 32, 640, 56}, HEADING) > 40 &&
           s.count({0, y, 640, y + 24}, SELECTED) > 40 &&
           s.count({0, 116 - 50 * song, 640, 140 - 50 * song}, SELECTED) == 0;
  };
}

// "EXPERT" highlighted above "3 KEYS SPECIAL", and no song list.
bool expert_highlighted(const Capture& s) {
  return hint_bar(s, true) && s.count({0, 32, 640, 56}, HEADING) == 0 &&
         s.count({100, 126, 400, 150}, SELECTED) > 40 &&
         s.count({100, 156, 400, 180}, GREY_ROW) > 40;
}

// The pause menu's lines: "Return to Game" at (208, 216), "Exit to Song Selection" at (144, 264).
Probe pause_menu(int cursor) {
  return [cursor](const Capture& s) {
    const Rect lines[2] = {{208, 216, 432, 240}, {144, 264, 496, 288}};
    return s.count(lines[cursor], HINT_GREEN) > 60 && s.count(lines[1 - cursor], TEXT) > 60;
  };
}

// The results of a song played to its end: the title in the notice colour (a failed song's is
// red).
bool results_screen(const Capture& s) {
  return hint_bar(s, true) && s.count({0, 16, 640, 48}, NOTICE) > 200 &&
         s.count({216, 176, 328, 200}, TEXT) > 60;
}

int stars_for(int accuracy) {
  if (accuracy > 94) return 5;
  if (accuracy > 84) return 4;
  if (accuracy > 65) return 3;
  return accuracy < 25 ? 1 : 2;
}

// ---- One program's walk ---------------------------------------------------------------------

class Walkthrough {
 public:
  Walkthrough(std::string program, fs::path songs)
      : program_(std::move(program)), songs_source_(std::move(songs)) {}

  void run() {
    const auto started = Clock::now();
    out_ = std::string(WALKTHROUGH_OUTPUT_DIR) + "/" + program_;
    std::error_code ignored;
    fs::remove_all(out_, ignored);
    fs::create_directories(out_);
    const bool finished = walk();
    game_.signal_and_reap(SIGKILL);
    x_.close();  // while its server still runs: Xlib ends the process on a lost connection
    keep_save_files();
    convert_screens();
    if (finished) check_save_files();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("%s: walkthrough %s in %.1f s; screens in %s\n", program_.c_str(),
                finished ? "finished" : "stopped", seconds, out_.c_str());
  }

 private:
  bool fail(const std::string& what) {
    ADD_FAILURE() << program_ << ": " << what << " (screens and output in " << out_ << ")";
    return false;
  }

  void shot(const Capture& s, const std::string& name) {
    if (!s.empty()) s.save_ppm(out_ + "/" + name + ".ppm");
  }

  // Captures until probe holds; the matching screen is kept under name. A miss keeps the last
  // screen seen as "failed_<name>".
  bool wait_for(const Probe& probe, const std::string& name, int timeout_ms = 15000) {
    Capture s;
    for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);;) {
      s = x_.capture();
      if (!s.empty() && probe(s)) {
        last_ = s;
        shot(s, name);
        return true;
      }
      if (Clock::now() > end || !game_.running()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    shot(s, "failed_" + name);
    return fail("no " + name + " screen");
  }

  // A press the screen must answer with probe. A press can fall into frames that read no keys
  // (the results screen's lock, the preview's start), so a press that changed nothing in 3 s
  // is made once more.
  bool press(unsigned long key, const Probe& probe, const std::string& name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      x_.tap(key);
      Capture s;
      for (auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end;) {
        s = x_.capture();
        if (!s.empty() && probe(s)) {
          last_ = s;
          shot(s, name);
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (attempt == 0)
        std::printf("%s: %s: the first press changed nothing\n", program_.c_str(), name.c_str());
    }
    return wait_for(probe, name, 1);
  }

  bool wait_clock(SongClock& clock, double ms, int timeout_ms) {
    for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms); clock.now_ms() < ms;) {
      if (Clock::now() > end || !game_.running())
        return fail("the song's audio did not reach " + std::to_string(static_cast<int>(ms)) +
                    " ms");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  bool start_game() {
    work_ = std::make_unique<TempFolder>();
    if (work_->path.empty()) return fail("no temporary folder");
    std::error_code error;
    fs::copy(songs_source_, work_->path / "songs", fs::copy_options::recursive, error);
    if (error) return fail("cannot copy the songs: " + error.message());
    fs::create_directories(work_->path / "run");
    if (!display_.start(out_ + "/xvfb.log")) return fail("Xvfb did not start");
    audio_file_ = work_->file("audio.raw");
    // The disk driver's delay is one 2048-frame device buffer at 44100 Hz: real time.
    const std::vector<std::string> env = {
        "DISPLAY=" + display_.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + audio_file_, "SDL_DISKAUDIODELAY=46",
        "HOME=" + work_->folder(), "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
    const std::string program = std::string(STRUMDECK_BINARY_DIR) + "/" + program_;
    if (!game_.start(program, {(work_->path / "songs").string() + "/"}, env,
                     (work_->path / "run").string(), out_ + "/program_output.txt"))
      return fail("cannot start " + program);
    if (!x_.open(display_.name())) return fail("no X connection or no XTest on " + display_.name());
    ignore_x_errors();  // a capture of a window being remapped is retried
    if (!x_.find_window(20000)) return fail("no window titled \"Strumdeck PC\"");
    return true;
  }

  // Sound options: PCM Volume from 100 down to 20 shows every digit, learnt there: the same font
  // and renderer draw every number, and at whole-pixel positions a glyph is drawn alike
  // anywhere. Then back up to 40.
  bool learn_digits() {
    constexpr int x = 80 + 12 * Digits::CELL_W, y = 144;  // the digits of "PCM Volume: %u %%"
    digits_.learn(1, last_, x, y, SELECTED);
    digits_.learn(0, last_, x + Digits::CELL_W, y, SELECTED);
    for (int volume = 90; volume >= 20; volume -= 10) {
      const Capture before = last_;
      const Probe shown = [&](const Capture& s) {
        return sound_options(0)(s) && cell_blank(s, x + 2 * Digits::CELL_W, y, SELECTED) &&
               cell_mismatch(s, before, x, y, SELECTED) > Digits::MAX_MISMATCH;
      };
      if (!press(XK_F2, shown, "sound_options_pcm_" + std::to_string(volume))) return false;
      digits_.learn(volume / 10, last_, x, y, SELECTED);
    }
    if (!digits_.complete()) return fail("the volume row did not show every digit");
    for (const char* volume : {"30", "40"}) {
      const std::string want = volume;
      const Probe shown = [&](const Capture& s) {
        return sound_options(0)(s) && digits_.read(s, x, y, SELECTED) == want;
      };
      if (!press(XK_F1, shown, "sound_options_pcm_up_" + want)) return false;
    }
    return true;
  }

  // Main menu (Single Player highlighted) to the difficulty list of song `song`, starting from
  // the song the list highlights on entry.
  bool choose_song(int highlighted, int song, const std::string& tag) {
    if (!press(XK_Return, song_list_of_two(highlighted), tag + "_song_selection")) return false;
    const unsigned long toward = song > highlighted ? XK_Down : XK_Up;
    if (song != highlighted && !press(toward, song_list_of_two(song), tag + "_song_highlighted"))
      return false;
    return press(XK_Return, expert_highlighted, tag + "_difficulty");
  }

  // A few seconds of play, then the pause menu's "Exit to Song Selection" back to the menus.
  bool abandon_song() {
    SongClock clock(audio_file_, device_for(false));
    clock.restart();
    x_.tap(XK_Return);  // EXPERT
    if (!wait_clock(clock, FIRST_PLAY_SHOT_MS, 30000)) return false;
    shot(x_.capture(), "first_play");
    if (!wait_clock(clock, PAUSE_AT_MS, 10000)) return false;
    if (!press(XK_Escape, pause_menu(0), "first_play_paused")) return false;
    if (!press(XK_Down, pause_menu(1), "first_play_pause_exit")) return false;
    // No results after an abandoned song: the main menu comes straight back. Once: a second
    // Return would start a game from the menu.
    x_.tap(XK_Return);
    return wait_for(main_menu(0), "main_menu_after_pause_exit");
  }

  // The whole song: fret 1 held, three strums on Return around each note.
  bool play_song() {
    struct Action {
      double at_ms;
      unsigned long key;
      bool down;
    };
    std::vector<Action> actions{{FRET_DOWN_MS, XK_F1, true}};
    for (int i = 0; i < NOTE_COUNT; ++i) {
      for (int offset : STRUM_OFFSETS_MS) {
        const double at = LEAD_IN_MS + note_ms(i) + offset;
        actions.push_back({at, XK_Return, true});
        actions.push_back({at + STRUM_HOLD_MS, XK_Return, false});
      }
    }
    actions.push_back({actions.back().at_ms + 100, XK_F1, false});
    SongClock clock(audio_file_, device_for(false));
    clock.restart();
    x_.tap(XK_Return);  // EXPERT
    bool shot_taken = false;
    KeyPacing pacing;
    for (const Action& a : actions) {
      if (!shot_taken && a.at_ms > FULL_PLAY_SHOT_MS) {
        if (!wait_clock(clock, FULL_PLAY_SHOT_MS, 30000)) return false;
        shot(x_.capture(), "full_song_play");
        shot_taken = true;
      }
      if (!wait_clock(clock, a.at_ms, 30000)) {
        x_.key(XK_F1, false);
        return false;
      }
      pacing.send(x_, a.key, a.down);
    }
    return wait_for(results_screen, "results", 30000);
  }

  // The results screen's figures, the way on to the hall of fame and the name "ZAC".
  bool results_and_hall_of_fame() {
    shown_score_ = digits_.read(last_, 216 + 7 * Digits::CELL_W, 176, TEXT);
    const std::string accuracy = digits_.read(last_, 216 + 10 * Digits::CELL_W, 224, TEXT);
    if (shown_score_.empty() || accuracy.empty())
      return fail("cannot read the results' score and accuracy");
    shown_stars_ = stars_for(std::stoi(accuracy));
    std::printf("%s: score %s, accuracy %s%%\n", program_.c_str(), shown_score_.c_str(),
                accuracy.c_str());
    if (shown_stars_ < 3)
      return fail("the song was not played well enough for the hall of fame: accuracy " + accuracy +
                  "%");
    std::this_thread::sleep_for(std::chrono::milliseconds(RESULTS_LOCK_MS));
    if (!press(XK_Return, hall_of_fame, "hall_of_fame")) return false;
    const std::string hall_score = digits_.read(last_, 80 + 4 * Digits::CELL_W, 176, NEW_PLACE);
    EXPECT_EQ(hall_score, shown_score_) << program_ << ": the new place shows another score";
    // "AAA" to "ZAC": A, space, Z going up; the second letter stays; A, B, C going down.
    for (unsigned long key : {XK_Up, XK_Up, XK_Return, XK_Return, XK_Down, XK_Down}) x_.tap(key);
    shot(x_.capture(), "hall_of_fame_name");
    x_.tap(XK_Return);  // on the third letter: leaves, then saves
    return wait_for(main_menu(0), "main_menu_after_song", 15000);
  }

  bool walk() {
    if (!start_game()) return false;
    // The title reads no keys and ends by itself after 281 frames.
    if (!wait_for(title_screen, "title", 30000)) return false;
    if (!wait_for(main_menu(0), "main_menu", 90000)) return false;
    for (int item = 1; item <= 5; ++item)
      if (!press(XK_Down, main_menu(item), "main_menu_item_" + std::to_string(item))) return false;
    if (!press(XK_Return, sound_options(0), "sound_options")) return false;
    if (!learn_digits()) return false;
    if (!press(XK_Up, sound_options(6), "sound_options_exit")) return false;
    if (!press(XK_Return, main_menu(5), "main_menu_back")) return false;
    for (int item = 4; item >= 0; --item)
      if (!press(XK_Up, main_menu(item), "main_menu_up_" + std::to_string(item))) return false;

    if (!choose_song(0, 1, "first") || !abandon_song()) return false;
    if (!choose_song(1, 0, "second") || !play_song() || !results_and_hall_of_fame()) return false;

    if (!press(XK_Up, main_menu(8), "program_exit_selected")) return false;
    x_.tap(XK_Return);
    const int status = game_.wait_exit(15000);
    if (status != 0) return fail("Program Exit ended with status " + std::to_string(status));
    return true;
  }

  void keep_save_files() {
    if (!work_) return;
    std::error_code ignored;
    for (const char* name : {SETTINGS_FILE_NAME, SCORES_FILE_NAME})
      fs::copy_file(work_->path / "run" / name, fs::path(out_) / name,
                    fs::copy_options::overwrite_existing, ignored);
  }

  void convert_screens() {
    for (const auto& entry : fs::directory_iterator(out_)) {
      if (entry.path().extension() != ".ppm") continue;
      fs::path png = entry.path();
      png.replace_extension(".png");
      const std::string command =
          "/usr/bin/convert '" + entry.path().string() + "' '" + png.string() + "'";
      if (std::system(command.c_str()) == 0) fs::remove(entry.path());
    }
  }

  // What the two save files hold after "Program Exit".
  void check_save_files() {
    const std::string output = read_text(out_ + "/program_output.txt");
    EXPECT_NE(output.find("End Of Program"), std::string::npos) << program_ << ": " << output;

    const std::vector<uint8_t> settings = read_bytes(out_ + "/" + SETTINGS_FILE_NAME);
    ASSERT_EQ(settings.size(), sizeof(SettingsImage)) << program_;
    SettingsImage image;
    std::memcpy(&image, settings.data(), sizeof image);
    EXPECT_EQ(image.magic, SAVE_MAGIC) << program_;
    EXPECT_EQ(image.pcm_volume, 40) << program_ << ": the volume set in the sound options";

    const std::vector<uint8_t> scores = read_bytes(out_ + "/" + SCORES_FILE_NAME);
    ASSERT_EQ(scores.size(), sizeof(ScoresImage)) << program_;
    auto file = std::make_unique<ScoresImage>();
    std::memcpy(file.get(), scores.data(), sizeof *file);
    EXPECT_EQ(file->magic, SAVE_MAGIC) << program_;
    const ScoreEntry* played = nullptr;
    int used = 0;
    for (const ScoreEntry& e : file->entries) {
      if (e.entry_flags < 0) continue;
      ++used;
      if (std::strncmp(e.title, SONG_TITLES[0], SCORE_TEXT_SIZE) == 0 &&
          std::strncmp(e.artist, ARTIST, SCORE_TEXT_SIZE) == 0)
        played = &e;
    }
    EXPECT_EQ(used, 1) << program_ << ": only the song played to its end has a hall of fame";
    ASSERT_NE(played, nullptr) << program_ << ": no score entry for " << SONG_TITLES[0];
    const HallPlace& best = played->scores[DIFFICULTY_EXPERT][shown_stars_ - HALL_MIN_STARS][0];
    EXPECT_EQ(std::to_string(best.score), shown_score_) << program_;
    EXPECT_EQ(std::string(best.name, sizeof best.name), std::string("ZAC", 4)) << program_;
  }

  static std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  std::string program_;
  fs::path songs_source_;
  std::string out_;
  std::unique_ptr<TempFolder> work_;
  std::string audio_file_;
  Xvfb display_;
  Child game_;
  XSide x_;
  Capture last_;
  Digits digits_;
  std::string shown_score_;
  int shown_stars_ = 0;
};

TEST(Walkthrough, BothProgramsFromTitleToProgramExit) {
  ASSERT_TRUE(init_x_threads());
  TempFolder songs;
  ASSERT_FALSE(songs.path.empty());
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(write_song(songs.path / ("song" + std::to_string(i)), SONG_TITLES[i]));

  // One display and one X connection per program: the runs share nothing and go in parallel.
  Walkthrough gl("strumdeck-gl", songs.path);
  Walkthrough d3d("strumdeck-d3d", songs.path);
  std::thread gl_run([&] { gl.run(); });
  d3d.run();
  gl_run.join();
}

}  // namespace
