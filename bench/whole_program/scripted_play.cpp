// Menus, key actions and results of one scripted song.
#include "bench/whole_program/scripted_play.h"

#include <X11/keysym.h>

#include <chrono>
#include <thread>

#include "tests/player/key_pacing.h"
#include "tests/player/menu_route.h"
#include "tests/player/midi_notes.h"
#include "tests/player/screen_reading.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr PlayerKeys DEFAULT_KEYS = {{XK_F1, XK_F2, XK_F3, XK_F4, XK_F5}, XK_Return};
constexpr int RESULTS_LOCK_MS = 1200;       // the results screen reads no keys for 45 frames
constexpr int LEAVE_RESULTS_PRESSES = 8;    // the results, three letters, and repeats
constexpr int LEAVE_RESULTS_WAIT_MS = 800;
constexpr double AUDIO_STALL_MS = 5000;     // no audio for this long: the song has ended
constexpr int SONG_END_TIMEOUT_MS = 60000;  // from the last note to the results

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool ScriptedPlayer::route_to_song(const fs::path& song, bool training, SongClock& clock) {
  const std::vector<ListedSong> songs = list_songs(run_.songs_folder());
  if (song_index(songs, run_.songs_folder() / song.filename()) != 0 || songs.size() != 1)
    return run_.fail("the songs folder must hold the one song " + song.string());
  if (!run_.press(XK_Return, song_list(title_line_y(songs, 0)), "song_list")) return false;
  const bool instrument = fs::exists(song / "rhythm.ogg");
  if (!run_.press(XK_Return, instrument ? instrument_list(0) : difficulty_list(0), "song_chosen")) return false;
  if (instrument && !run_.press(XK_Return, difficulty_list(0), "difficulty_list")) return false;
  const uint32_t mask = difficulty_mask(read_midi_notes((song / "notes.mid").string(), 0x7));
  const int row = difficulty_row(mask, 0, EXPERT);
  if (row < 0) return run_.fail("the song has no EXPERT chart");
  for (int r = 1; r <= row; ++r)
    if (!run_.press(XK_Down, difficulty_list(r), "difficulty_" + std::to_string(r))) return false;
  clock.restart();
  for (int attempt = 0; attempt < 2; ++attempt) {
    run_.x().tap(training ? XK_Tab : XK_Return);
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end; sleep_ms(1))
      if (clock.now_ms() >= 0) return true;
    if (!difficulty_list(row)(run_.x().capture())) break;
  }
  return run_.fail("the song's audio did not start");
}

void ScriptedPlayer::leave_results() {
  sleep_ms(RESULTS_LOCK_MS);
  // Return goes on from the results, and on a hall of fame takes each letter of the name shown
  // (the last one entered, kept), the third leaving and saving; until the main menu shows.
  for (int press = 0; press < LEAVE_RESULTS_PRESSES; ++press) {
    if (main_menu(0)(run_.x().capture())) return;
    run_.x().tap(XK_Return);
    sleep_ms(LEAVE_RESULTS_WAIT_MS);
  }
}

SongPlay ScriptedPlayer::play(const fs::path& song, const Playing& playing, bool training) {
  SongPlay result;
  const double speed = training ? 0.75 : 1.0;
  const MidiNotes notes = read_midi_notes((song / "notes.mid").string(), 0x3);
  const PartRows rows = lay_out_part(notes, EXPERT, 0x3);
  const PartChart chart = build_part(rows, rows.last_row, seed_);
  const Plan plan = plan_part(chart, DEFAULT_KEYS, playing, speed, 0);
  SongClock clock(run_.audio_file(), device_for(training));
  if (!route_to_song(song, training, clock)) return result;

  const CpuTicks cpu_before = run_.cpu();
  const auto started = Clock::now();
  KeyPacing pacing;
  for (const KeyAction& a : plan.actions) {
    double now = clock.now_ms();
    while (now < a.at_ms && clock.idle_ms() < AUDIO_STALL_MS && run_.running()) {
      sleep_ms(1);
      now = clock.now_ms();
    }
    if (now < a.at_ms) break;  // the song ended early (failed) or the program stopped
    pacing.send(run_.x(), a.keysym, a.down);
  }
  for (unsigned long k : DEFAULT_KEYS.frets) run_.x().key(k, false);
  run_.x().key(DEFAULT_KEYS.pick, false);
  result.cpu = run_.cpu() - cpu_before;
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();

  const Probe results = [](const Capture& s) { return results_one_player(s) || song_failed(s); };
  if (!run_.wait_for(results, "results", SONG_END_TIMEOUT_MS)) return result;
  result.peak_kb = run_.status_kb("VmHWM");
  result.mesa_kb = run_.mapped_rss_kb({"libLLVM", "/dri/"});
  result.failed = song_failed(run_.last_screen());
  run_.keep("results");
  leave_results();
  result.finished = run_.wait_for(main_menu(0), "main_menu_after_song", 20000);
  return result;
}
