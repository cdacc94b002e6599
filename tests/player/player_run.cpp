// A lane of runs on one program: start-up, the menu routes, the timed play, the results, the
// hall of fame and the scores file, with each run's screens and timing log as artefacts.
#include "tests/player/player_run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/player/key_pacing.h"
#include "tests/player/menu_route.h"
// The key names only (macros); the X connection is the support file's.
#include <X11/keysym.h>

namespace fs = std::filesystem;

const PlayerKeys PLAYER1_KEYS = {{XK_F1, XK_F2, XK_F3, XK_F4, XK_F5}, XK_Return};
const PlayerKeys PLAYER2_KEYS = {{XK_a, XK_s, XK_d, XK_f, XK_g}, XK_space};

namespace {

using Clock = std::chrono::steady_clock;

// Player 2's other keys on the definition screen: Esc, Up, Down, Overdriver.
constexpr unsigned long PLAYER2_MENU_KEYS[] = {XK_q, XK_w, XK_e, XK_r};
constexpr int MAIN_MENU_TIMEOUT_MS = 90000;  // start-up, the title and the song scan
constexpr const char* SINK = "strumdeck";    // the sound server lane's null sink
// strumdeck.dat: its length and where the effects volume (16 bits, percent) lies.
constexpr size_t SETTINGS_SIZE = 220, EFFECTS_VOLUME_OFFSET = 12;
constexpr int RESULTS_LOCK_MS = 1200;        // the results screen reads no keys for 45 frames
constexpr int SOUND_OPTIONS_ITEM = 5, INPUT_OPTIONS_ITEM = 4, EXIT_ROW = 6;
// "Audio Loop: Fast" or "Slow": its first letter, in the row 40 pixels a row below the volume's.
constexpr int AUDIO_LOOP_ROW = 4, AUDIO_LOOP_X = PCM_DIGITS_X, AUDIO_LOOP_Y = PCM_DIGITS_Y + 40 * AUDIO_LOOP_ROW;
constexpr double END_LOOK_MS = 700;  // after the last head row: its miss or hit is judged
// The audio file is looked at this often, so that its growth, and with it the song position,
// is timed to within 2 ms.
constexpr int POLL_MS = 2;
// The lane's Xvfb screen, and so the size of the game's full screen.
constexpr int LANE_SCREEN_WIDTH = 1024, LANE_SCREEN_HEIGHT = 768;
// Alt+Return and the new window take a few frames: none of them falls on a note.
constexpr double SWITCH_SPARE_MS = 1500;
constexpr double SWITCH_AFTER_NOTE_MS = 100;  // after the last key action
constexpr int SCORE_ENTRY_COUNT = 128, SCORE_ENTRY_SIZE = 428, SCORE_TEXT = 32;
constexpr int SCORE_HALL_OFFSET = 68, HALL_DIFFICULTY_SIZE = 72, HALL_STARS_SIZE = 24, HALL_MIN_STARS = 3;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int number(const std::string& digits) { return digits.empty() ? -1 : std::stoi(digits); }

uint32_t little_endian(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::string fixed_text(const std::vector<uint8_t>& b, size_t at, size_t size) {
  std::string s(reinterpret_cast<const char*>(&b[at]), size);
  return s.substr(0, s.find('\0'));
}

}  // namespace

Lane::Lane(std::string program, std::vector<fs::path> songs, std::string artefacts, LaneSetup setup)
    : program_(std::move(program)), songs_(std::move(songs)), artefacts_(std::move(artefacts)),
      counters_file_(artefacts_ + "/play_counters.txt"), setup_(setup) {}

Lane::~Lane() {
  // Asked to end, the program saves and writes its play counters (ticks lost, underruns).
  if (game_.running()) kill(game_.pid(), SIGTERM);
  game_.wait_exit(5000);
  game_.signal_and_reap(SIGKILL);
  x_.close();  // while its server still runs: Xlib ends the process on a lost connection
}

void Lane::fail(const std::string& what) {
  run_failed_ = true;
  ADD_FAILURE() << program_ << ": " << what << " (screens and timing log in " << run_dir_ << ")";
}

void Lane::shot(const Capture& s, const std::string& name) {
  if (!s.empty()) s.save_ppm(run_dir_ + "/" + name + ".ppm");
}

void Lane::finish_run() {
  std::error_code ignored;
  if (run_failed_)
    keep_screens();
  else
    fs::remove_all(run_dir_, ignored);
}

void Lane::set_aside_attempt(int attempt) {
  keep_screens();
  std::error_code ignored;
  const std::string kept = run_dir_ + ".attempt" + std::to_string(attempt);
  fs::remove_all(kept, ignored);
  fs::rename(run_dir_, kept, ignored);
}

// The run's screens as PNG files.
void Lane::keep_screens() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(run_dir_, ignored)) {
    if (entry.path().extension() != ".ppm") continue;
    fs::path png = entry.path();
    png.replace_extension(".png");
    const std::string command = "/usr/bin/convert '" + entry.path().string() + "' '" + png.string() + "'";
    if (std::system(command.c_str()) == 0) fs::remove(entry.path(), ignored);
  }
}

bool Lane::wait_for(const Probe& probe, const std::string& name, int timeout_ms) {
  Capture s;
  for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);;) {
    s = x_.capture();
    if (!s.empty() && probe(s)) {
      last_ = s;
      return true;
    }
    if (Clock::now() > end || !game_.running()) break;
    sleep_ms(100);
  }
  shot(s, "failed_" + name);
  fail("no " + name + " screen" + (game_.running() ? "" : " (the program ended)"));
  return false;
}

// A press can fall into frames that read no keys (a preview starting, a lock), so a press
// that changed nothing in 3 s is made once more.
bool Lane::press(unsigned long keysym, const Probe& probe, const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    x_.tap(keysym);
    for (auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end; sleep_ms(100)) {
      const Capture s = x_.capture();
      if (!s.empty() && probe(s)) {
        last_ = s;
        return true;
      }
    }
  }
  return wait_for(probe, name, 1);
}

bool Lane::launch() {
  run_dir_ = artefacts_ + "/start";
  run_failed_ = false;
  std::error_code error;
  fs::remove_all(artefacts_, error);
  fs::create_directories(run_dir_, error);
  if (work_.path.empty()) return fail("no temporary folder"), false;
  fs::create_directories(work_.path / "run", error);
  fs::create_directories(songs_folder(), error);
  for (const fs::path& song : songs_) fs::create_directory_symlink(song, songs_folder() / song.filename(), error);
  if (error) return fail("cannot link the songs: " + error.message()), false;
  if (!xvfb_.start(run_dir_ + "/xvfb.log", std::to_string(LANE_SCREEN_WIDTH) + "x" + std::to_string(LANE_SCREEN_HEIGHT) + "x24")) return fail("Xvfb did not start"), false;
  if (setup_.sound_server && !(sound_.start({SINK}) && monitor_.start(sound_, SINK, work_.file("monitor.raw"))))
    return fail("no PulseAudio daemon or no recording of its sink"), false;
  if (!start_game()) return false;
  if (!x_.open(xvfb_.name())) return fail("no X connection or no XTest"), false;
  ignore_x_errors();  // a capture of a window being remapped is retried
  return true;
}

bool Lane::start_game(const std::vector<std::string>& options) {
  const AudioDevice device = device_for(false, setup_.slow_audio);
  // The disk driver writes a buffer per delay: one buffer's length in whole ms keeps it near
  // real time (a little fast), so the song clock's 20 ms ticks never run ahead of the audio.
  const int delay_ms = device.buffer_frames * 1000 / device.rate;
  std::vector<std::string> env = {
      "DISPLAY=" + xvfb_.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
      "SDL_DISKAUDIOFILE=" + work_.file("audio.raw"), "SDL_DISKAUDIODELAY=" + std::to_string(delay_ms),
      "HOME=" + work_.folder(), "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0",
      "STRUMDECK_COUNTERS_FILE=" + counters_file_,
      // Mesa's software renderer starts a thread per visible CPU; where many are visible but
      // few are free, their hand-overs cost frames their 20 ms, and every dropped frame puts
      // the chart behind the audio until the next resync. Four threads draw strumdeck-gl's play
      // frame in 4 to 6 ms on a quiet machine, two threads take about 9 ms, as long as one.
      "LP_NUM_THREADS=4"};
  if (setup_.sound_server) {
    env[2] = "SDL_AUDIODRIVER=pulse";
    for (const std::string& e : sound_.client_env(SINK))
      if (e.rfind("HOME=", 0) != 0) env.push_back(e);
  }
  std::string binary = std::string(STRUMDECK_BINARY_DIR) + "/" + program_;
  std::vector<std::string> args = options;
  args.push_back(songs_folder().string() + "/");
  if (!wine_.exe.empty()) {
    env.erase(env.begin() + 1);  // SDL_VIDEODRIVER=x11
    env.insert(env.end(), wine_.env.begin(), wine_.env.end());
    args.insert(args.begin(), wine_.exe);
    binary = wine_.wine;
  }
  if (!game_.start(binary, args, env, (work_.path / "run").string(), artefacts_ + "/program_output.txt"))
    return fail("cannot start " + binary), false;
  return true;
}

bool Lane::restart_with_effects_silent() {
  if (!setup_.follows_music() || !ready_) return ready_;
  ready_ = false;
  if (game_.running()) kill(game_.pid(), SIGTERM);
  if (game_.wait_exit(10000) != 0) return fail("the game did not end to save its settings"), false;
  std::vector<uint8_t> saved = read_bytes(work_.file("run/strumdeck.dat"));
  if (saved.size() != SETTINGS_SIZE) return fail("no settings file after the first start"), false;
  saved[EFFECTS_VOLUME_OFFSET] = saved[EFFECTS_VOLUME_OFFSET + 1] = 0;
  if (!write_bytes(work_.file("run/strumdeck.dat"), saved.data(), saved.size()))
    return fail("cannot write the settings file"), false;
  ready_ = start_game() && x_.find_window(30000) && wait_for(main_menu(0), "main_menu_silent", MAIN_MENU_TIMEOUT_MS);
  finish_run();
  return ready_;
}

SongClock Lane::song_clock() const {
  const AudioDevice device = device_for(false, setup_.slow_audio);
  if (setup_.sound_server) return SongClock(work_.file("monitor.raw"), device, MusicFollowing{});
  if (setup_.slow_audio) return SongClock(work_.file("audio.raw"), device, MusicFollowing{.recording_goes_on = false});
  return SongClock(work_.file("audio.raw"), device);
}

bool Lane::settle() {
  if (!x_.find_window(30000)) return fail("no window titled \"Strumdeck PC\""), false;
  ready_ = wait_for(main_menu(0), "main_menu", MAIN_MENU_TIMEOUT_MS) && learn_digits();
  finish_run();
  return ready_;
}

// Sound options: PCM Volume from 100 down to 20 shows every digit in the menu font.
bool Lane::learn_digits() {
  for (int item = 1; item <= SOUND_OPTIONS_ITEM; ++item)
    if (!press(XK_Down, main_menu(item), "main_menu_item_" + std::to_string(item))) return false;
  if (!press(XK_Return, sound_options(0), "sound_options")) return false;
  const PressFor lowered = [this](unsigned long keysym, const Probe& probe, const std::string& name, Capture* shown) {
    if (!press(keysym, probe, name)) return false;
    *shown = last_;
    return true;
  };
  if (!learn_volume_digits(digits_, last_, lowered)) return false;
  if (!digits_.complete()) return fail("the volume row did not show every digit"), false;
  if (!(setup_.slow_audio ? set_slow_audio() : press(XK_Up, sound_options(EXIT_ROW), "sound_options_exit")))
    return false;
  if (!press(XK_Return, main_menu(SOUND_OPTIONS_ITEM), "main_menu_back")) return false;
  for (int item = SOUND_OPTIONS_ITEM - 1; item >= 0; --item)
    if (!press(XK_Up, main_menu(item), "main_menu_up_" + std::to_string(item))) return false;
  return true;
}

// From the sound options' first row: "Audio Loop: Fast" turned to "Slow", then down to "Exit".
bool Lane::set_slow_audio() {
  for (int row = 1; row <= AUDIO_LOOP_ROW; ++row)
    if (!press(XK_Down, sound_options(row), "sound_options_row_" + std::to_string(row))) return false;
  const Capture before = last_;
  const Probe toggled = [&before](const Capture& s) {
    return sound_options(AUDIO_LOOP_ROW)(s) &&
           cell_mismatch(s, before, AUDIO_LOOP_X, AUDIO_LOOP_Y, SELECTED) > Digits::MAX_MISMATCH;
  };
  return press(XK_Return, toggled, "audio_loop_slow") && press(XK_Down, sound_options(EXIT_ROW), "sound_options_exit");
}

bool Lane::bind_player2_keys() {
  run_dir_ = artefacts_ + "/player2_keys";
  run_failed_ = false;
  std::error_code error;
  fs::create_directories(run_dir_, error);
  constexpr int DEFINE_PLAYER2_ROW = 5, EXIT_INPUT_ROW = 6;
  const Probe defining = [](const Capture& s) { return s.count({0, 432, 32, 480}, HINT_RED) > 600; };
  bool ok = true;
  for (int item = 1; ok && item <= INPUT_OPTIONS_ITEM; ++item)
    ok = press(XK_Down, main_menu(item), "main_menu_item_" + std::to_string(item));
  ok = ok && press(XK_Return, input_options(0), "input_options");
  for (int row = 1; ok && row <= DEFINE_PLAYER2_ROW; ++row)
    ok = press(XK_Down, input_options(row), "input_options_row_" + std::to_string(row));
  ok = ok && press(XK_Return, defining, "keyboard_definition");
  if (ok) {
    sleep_ms(300);
    for (unsigned long k : PLAYER2_KEYS.frets) x_.tap(k);
    x_.tap(PLAYER2_KEYS.pick);
    for (unsigned long k : PLAYER2_MENU_KEYS) x_.tap(k);
    ok = wait_for(keyboard_definition_confirm, "keyboard_definition_confirm", 5000);
  }
  ok = ok && press(XK_Return, input_options(DEFINE_PLAYER2_ROW), "input_options_defined") &&
       press(XK_Down, input_options(EXIT_INPUT_ROW), "input_options_exit") &&
       press(XK_Return, main_menu(INPUT_OPTIONS_ITEM), "main_menu_after_input");
  for (int item = INPUT_OPTIONS_ITEM - 1; ok && item >= 0; --item)
    ok = press(XK_Up, main_menu(item), "main_menu_up_" + std::to_string(item));
  finish_run();
  ready_ = ok;
  return ok;
}

bool Lane::route_to_song(const RunSpec& run, SongClock& clock) {
  const bool two = run.players != Players::ONE;
  if (two && !press(XK_Down, main_menu(1), "main_menu_multiplayer")) return false;
  const std::vector<ListedSong> songs = list_songs(songs_folder());
  const int target = song_index(songs, run.song);
  if (target < 0) return fail("the song " + run.song.string() + " is not in the songs folder"), false;
  if (!press(XK_Return, song_list(title_line_y(songs, highlighted_song_)), "song_list")) return false;
  while (highlighted_song_ != target) {
    const bool down = target > highlighted_song_;
    const int next = highlighted_song_ + (down ? 1 : -1);
    if (!press(down ? XK_Down : XK_Up, song_list(title_line_y(songs, next)), "song_list_" + std::to_string(next)))
      return false;
    highlighted_song_ = next;
  }
  const uint32_t mask = difficulty_mask(read_midi_notes((run.song / "notes.mid").string(), 0x7));
  const bool instrument = fs::exists(run.song / "rhythm.ogg");
  if (!press(XK_Return, instrument ? instrument_list(0) : difficulty_list(0), "song_chosen")) return false;
  if (instrument) {
    const int choice = run.players == Players::COOPERATIVE ? 1 : 0;
    if (choice == 1 && !press(XK_Down, instrument_list(1), "instrument_1")) return false;
    if (!press(XK_Return, difficulty_list(0), "difficulty_list")) return false;
  }
  const int row = difficulty_row(mask, 0, run.difficulty);
  if (row < 0) return fail("the song has no chart of the difficulty"), false;
  for (int r = 1; r <= row; ++r)
    if (!press(XK_Down, difficulty_list(r), "difficulty_" + std::to_string(r))) return false;
  shot(last_, "difficulty_chosen");
  clock.restart();
  for (int attempt = 0; attempt < 2; ++attempt) {
    x_.tap(XK_Return);
    // Followed by its music, the clock shows only once the music follows the 5 s lead-in.
    for (auto end = Clock::now() + std::chrono::seconds(12); Clock::now() < end; sleep_ms(POLL_MS))
      if (clock.now_ms() >= 0) return true;
    if (!difficulty_list(row)(x_.capture())) break;
  }
  return fail("the song's audio did not start"), false;
}

void Lane::perform(const RunSpec& run, const std::vector<KeyAction>& actions, double end_chart_ms, SongClock& clock,
                   RunResult& r) {
  std::ofstream log(run_dir_ + "/timing.txt");
  log << "# song ms planned, song ms sent, player, key, down, chart row; buffer " << clock.buffer_ms() << " ms\n";
  const bool one = run.players == Players::ONE;
  // Waits for the song clock to reach ms; false when the song stopped.
  auto reach = [&](double ms) {
    for (;;) {
      if (clock.now_ms() >= ms) return true;
      if (clock.idle_ms() > 3000 || !game_.running()) return false;
      sleep_ms(POLL_MS);
    }
  };
  const KeyAction* middle = actions.empty() ? nullptr : &actions[actions.size() / 2];
  KeyPacing pacing;
  const bool full_screen = run.full_screen_at_ms >= 0 && !actions.empty() &&
                           actions.front().at_ms > run.full_screen_at_ms + SWITCH_SPARE_MS;
  if (full_screen && reach(run.full_screen_at_ms)) r.full_screen_shown = switch_full_screen(pacing, true);
  for (const KeyAction& a : actions) {
    if (!reach(a.at_ms + run.late_ms)) break;
    pacing.send(x_, a.keysym, a.down);
    if (&a == middle) shot(x_.capture(), "middle_of_song");
    char line[128];
    std::snprintf(line, sizeof line, "%.1f %.1f %d %lu %d %d\n", a.at_ms, clock.now_ms(), a.player, a.keysym,
                  a.down ? 1 : 0, a.row);
    log << line;
  }
  if (full_screen && !actions.empty() && reach(actions.back().at_ms + SWITCH_AFTER_NOTE_MS))
    r.window_shown_again = switch_full_screen(pacing, false);
  if (reach(end_chart_ms)) {
    const Capture s = x_.capture();
    shot(s, "after_last_note");
    if (one) r.end_multiplier = shown_multiplier(s);
  }
  reach(1e12);  // to the song's end or failure
  for (const PlayerKeys* keys : {&PLAYER1_KEYS, &PLAYER2_KEYS}) {
    for (unsigned long k : keys->frets) x_.key(k, false);
    x_.key(keys->pick, false);
  }
  log.close();
}

bool Lane::switch_full_screen(KeyPacing& pacing, bool full) {
  x_.read_picture_at({0, 0, 0, 0});
  pacing.send(x_, XK_Alt_L, true);
  pacing.send(x_, XK_Return, true);
  pacing.send(x_, XK_Return, false);
  pacing.send(x_, XK_Alt_L, false);
  const int width = full ? LANE_SCREEN_WIDTH : 640, height = full ? LANE_SCREEN_HEIGHT : 480;
  for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end; sleep_ms(20)) {
    const Capture s = x_.capture({0, 0, 8, 8});
    if (s.width != width || s.height != height) continue;
    // The new window takes the pointer and the keyboard focus, as the old one had them.
    if (!x_.find_window(1000)) return false;
    // The screen is 4:3, as the picture: it fills the whole window.
    if (full) x_.read_picture_at({0, 0, width, height});
    return true;
  }
  return false;
}

void Lane::read_results(const RunSpec& run, RunResult& r) {
  shot(last_, "results");
  if (run.players == Players::ONE) {
    r.failed_title = song_failed(last_);
    r.score[0] = number(digits_.read(last_, 216 + 7 * Digits::CELL_W, 176, TEXT));
    r.accuracy[0] = number(digits_.read(last_, ACCURACY_DIGITS_X, ACCURACY_DIGITS_Y, TEXT));
    r.longest[0] = number(digits_.read(last_, 120 + 23 * Digits::CELL_W, 320, TEXT));
    r.stars[0] = count_stars(last_, 320);
    return;
  }
  const int score_x[2] = {40, 392}, star_centre[2] = {140, 492};
  for (int p = 0; p < 2; ++p) {
    r.score[p] = number(digits_.read(last_, score_x[p] + 7 * Digits::CELL_W, 176, TEXT));
    r.accuracy[p] = number(digits_.read(last_, score_x[p] + 10 * Digits::CELL_W, 224, TEXT));
    r.stars[p] = count_stars(last_, star_centre[p]);
  }
  const std::string first = digits_.read(last_, 60 + 23 * Digits::CELL_W, 320, TEXT);
  r.longest[0] = number(first);
  r.longest[1] = number(digits_.read(last_, 60 + (24 + static_cast<int>(first.size())) * Digits::CELL_W, 320, TEXT));
  constexpr int OUTCOME_Y = 368;
  if (run.players == Players::COOPERATIVE) {
    // "Full Score: %i" centred, 16 pixels a character.
    for (int n = 1; n <= 8 && r.full_score < 0; ++n) {
      const int x = (640 - Digits::CELL_W * (12 + n)) / 2 + 12 * Digits::CELL_W;
      const std::string digits = digits_.read(last_, x, OUTCOME_Y, OUTCOME);
      if (static_cast<int>(digits.size()) == n) r.full_score = number(digits);
    }
  } else {
    // "*** PLAYER n WINS ***", the digit its character 11: centred text steps 16 pixels a
    // character but is measured by as many characters as large cells fit across (20).
    constexpr int MEASURED = 20, DIGIT_AT = 11;
    r.winner = digits_.read_large(last_, (640 - MEASURED * Digits::CELL_W) / 2 + DIGIT_AT * Digits::CELL_W, OUTCOME_Y,
                                  OUTCOME, {1, 2});
  }
}

void Lane::leave_results(const RunSpec& run, RunResult& r) {
  sleep_ms(RESULTS_LOCK_MS);
  const Probe after = [](const Capture& s) { return main_menu(0)(s) || hall_of_fame(s); };
  if (!press(XK_Return, after, "after_results")) return;
  r.hall_of_fame_shown = hall_of_fame(last_);
  if (!r.hall_of_fame_shown) return;
  shot(last_, "hall_of_fame");
  r.hall_score = number(digits_.read(last_, 80 + 4 * Digits::CELL_W, new_place_y(last_), NEW_PLACE));
  for (const std::vector<bool>& letter : name_steps(hall_name_, run.hall_name)) {
    for (bool down : letter) x_.tap(down ? XK_Down : XK_Up);
    x_.tap(XK_Return);  // the next letter; on the third, leaves and saves
  }
  hall_name_ = run.hall_name;
  wait_for(main_menu(0), "main_menu_after_hall_of_fame", 20000);
}

void Lane::read_scores_file(const RunSpec& run, RunResult& r) {
  const std::vector<uint8_t> b = read_bytes(work_.file("run/songs_score.dat"));
  if (b.size() < 4 + static_cast<size_t>(SCORE_ENTRY_COUNT) * SCORE_ENTRY_SIZE) return;
  const std::vector<ListedSong> songs = list_songs(songs_folder());
  const int index = song_index(songs, run.song);
  if (index < 0) return;
  const std::string title = songs[index].name.substr(0, SCORE_TEXT), artist = songs[index].artist.substr(0, SCORE_TEXT);
  for (int e = 0; e < SCORE_ENTRY_COUNT; ++e) {
    const size_t at = 4 + static_cast<size_t>(e) * SCORE_ENTRY_SIZE;
    if (static_cast<int32_t>(little_endian(b, at)) < 0) continue;
    if (fixed_text(b, at + 4, SCORE_TEXT) != title || fixed_text(b, at + 36, SCORE_TEXT) != artist) continue;
    r.hall_entry = true;
    if (r.stars[0] < HALL_MIN_STARS) return;
    const size_t place = at + SCORE_HALL_OFFSET + HALL_DIFFICULTY_SIZE * run.difficulty +
                         HALL_STARS_SIZE * (r.stars[0] - HALL_MIN_STARS);
    r.best.score = little_endian(b, place);
    r.best.name = fixed_text(b, place + 4, 4);
    return;
  }
}

RunResult Lane::play(const RunSpec& run) {
  const auto started = Clock::now();
  RunResult r = play_run(run);
  ready_ = r.finished;
  std::printf("%s: %s in %.0f s: score %d, accuracy %d %% (planned %d), longest %d (planned %d), stars %d, "
              "multiplier %d, player 2 score %d accuracy %d, full score %d, winner %d, %ld ticks lost\n",
              program_.c_str(), run.name.c_str(), std::chrono::duration<double>(Clock::now() - started).count(),
              r.score[0], r.accuracy[0], r.expected[0].accuracy, r.longest[0], r.expected[0].longest_streak, r.stars[0],
              r.end_multiplier, r.score[1], r.accuracy[1], r.full_score, r.winner, r.ticks_lost);
  return r;
}

RunResult Lane::watch_replay(const fs::path& file, Players players) {
  RunResult r;
  run_dir_ = artefacts_ + "/watch_" + file.stem().string();
  run_failed_ = false;
  ready_ = false;
  std::error_code error;
  fs::create_directories(run_dir_, error);
  if (game_.running()) kill(game_.pid(), SIGTERM);
  game_.wait_exit(10000);
  game_.signal_and_reap(SIGKILL);
  if (!start_game({"--replay", file.string()}) || !x_.find_window(30000)) return fail("no window for the replay"), r;
  RunSpec run;
  run.players = players;
  const Probe results = players == Players::ONE ? Probe(results_one_player) : Probe(results_two_players);
  if (!wait_for(results, "replay_results", MAIN_MENU_TIMEOUT_MS)) return r;
  sleep_ms(RESULTS_LOCK_MS);  // its first frames may still show the font being built
  last_ = x_.capture();
  read_results(run, r);
  r.finished = true;
  return r;
}

RunResult Lane::play_run(const RunSpec& run) {
  RunResult r;
  run_dir_ = artefacts_ + "/" + run.name;
  run_failed_ = false;
  std::error_code error;
  fs::create_directories(run_dir_, error);
  // The charts the game builds for the run, in its order: player 1's, then player 2's (a copy
  // of player 1's unless cooperative), each drawing phrases from the one seed.
  const bool cooperative = run.players == Players::COOPERATIVE;
  const MidiNotes notes = read_midi_notes((run.song / "notes.mid").string(), cooperative ? 0x7 : 0x3);
  PartRows rows[2] = {lay_out_part(notes, run.difficulty, 0x3), lay_out_part(notes, run.difficulty, cooperative ? 0x4 : 0x3)};
  const int32_t end_row = cooperative ? std::max(rows[0].last_row, rows[1].last_row) : rows[0].last_row;
  const PartChart charts[2] = {build_part(rows[0], end_row, seed_), build_part(rows[1], end_row, seed_)};
  r.phrases = charts[0].phrases;
  const int players = run.players == Players::ONE ? 1 : 2;
  Plan plans[2];
  for (int p = 0; p < players; ++p) {
    plans[p] = plan_part(charts[p], p == 0 ? PLAYER1_KEYS : PLAYER2_KEYS, run.playing[p], 1.0, p);
    r.expected[p] = judge_outcome(plans[p].judged, charts[p].notes_total, false);
  }
  int32_t last_row = 0;
  for (int p = 0; p < players; ++p)
    if (!charts[p].heads.empty()) last_row = std::max(last_row, charts[p].heads.back().row);
  SongClock clock = song_clock();
  const PlayCounters counters_before = read_play_counters(counters_file_);  // none before the first song
  if (!route_to_song(run, clock)) return r;
  perform(run, players == 2 ? merge_actions(plans[0], plans[1]) : plans[0].actions,
          static_cast<double>(last_row) * ROW_MS + END_LOOK_MS, clock, r);
  const Probe results = players == 1 ? Probe(results_one_player) : Probe(results_two_players);
  if (!wait_for(results, "results", 30000)) return r;
  // The game wrote its counters as the song ended, before the results.
  const PlayCounters counters_after = read_play_counters(counters_file_);
  if (counters_after.read) r.ticks_lost = counters_after.ticks_lost - counters_before.ticks_lost;
  read_results(run, r);
  leave_results(run, r);
  if (!main_menu(0)(last_)) return r;
  read_scores_file(run, r);
  r.finished = true;
  return r;
}
