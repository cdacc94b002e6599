// The songs laid out as other games lay them out through both real programs under Xvfb, side
// by side: each plays a run of the scripted player's perfect plan, kept by `--simulate PLAN
// --keep-replay`, with `--replay`, SDL's disk audio driver and the effects silent. The results
// screen shows the planned accuracy and five stars, and the disk audio file holds the band as
// loud as the song's tracks mixed with every stem. Each program's plan, replay, output and
// screens stay in band_split_output/<program>/ of this build folder.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "library/settings_image.h"
#include "tests/player/band_loudness.h"
#include "tests/player/band_split_songs.h"
#include "tests/player/made_over_fixture.h"
#include "tests/player/screen_reading.h"
#include "tests/player/song_clock.h"
#include "tests/support/play_counters.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int START_TIMEOUT_MS = 30000;
constexpr int SONG_SPARE_MS = 60000;      // beyond the music's length: start-up, lead-in, end
constexpr int RESULTS_LOCK_MS = 1500;     // the results screen reads no keys for 45 frames
constexpr int SETTLE_MS = 500;            // a screen's first frames may still show the font being built

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The number after "<key> " in --simulate's output, or -1.
int printed(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + " ");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 1);
}

// The settings file with every setting at its default and the effects silent, so that the disk
// audio file holds the music alone.
bool write_silent_effects_settings(const std::string& path) {
  capture_settings();
  SettingsImage image = settings_image;
  image.effects_volume = 0;
  return write_bytes(path, &image, sizeof image);
}

// One program's run of a replay: what it showed and what went wrong.
class ReplayInProgram {
 public:
  ReplayInProgram(std::string program, fs::path song, bool rhythm)
      : program_(std::move(program)), song_(std::move(song)), rhythm_(rhythm),
        artefacts_(fs::path(BAND_SPLIT_OUTPUT_DIR) / program_) {}

  // On its own thread: the programs it starts die with it.
  void run() {
    std::error_code error;
    fs::remove_all(artefacts_, error);
    fs::create_directories(artefacts_, error);
    const auto start = Clock::now();
    if (keep_replay() && show_results()) {
      check_band();
      read_accuracy();
    }
    seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    game_.signal_and_reap(SIGTERM);
    x_.close();
  }

  const std::vector<std::string>& failures() const { return failures_; }
  const std::string& program() const { return program_; }
  double seconds() const { return seconds_; }

 private:
  void fail(const std::string& what) { failures_.push_back(program_ + ": " + what + " (see " + artefacts_.string() + ")"); }
  std::string artefact(const char* name) const { return (artefacts_ / name).string(); }

  // The perfect plan written as a plan file, played by the program on its virtual clock and
  // kept as a replay file.
  bool keep_replay() {
    PhraseSeed first_song;  // a program's first song: the generator's first state
    run_ = perfect_plan(song_, rhythm_, first_song);
    if (!write_plan_file(artefact("perfect.plan"), run_.plan)) return fail("cannot write the plan file"), false;
    Child simulate;
    const std::string output = artefact("simulate.txt");
    if (!simulate.start(binary(), {"--simulate", artefact("perfect.plan"), "--keep-replay", artefact("perfect.sdr")},
                        {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"}, artefacts_.string(), output) ||
        simulate.wait_exit(60000) != 0)
      return fail("--simulate --keep-replay failed: " + file_text(output)), false;
    const std::string text = file_text(output);
    if (printed(text, "player1 accuracy") != run_.expected.accuracy || printed(text, "player1 stars") != 5)
      return fail("--simulate printed other results than planned: " + text), false;
    return true;
  }

  std::string binary() const { return std::string(STRUMDECK_BINARY_DIR) + "/" + program_; }

  // The replay played with its music, to the results screen.
  bool show_results() {
    if (!write_silent_effects_settings((work_.path / "strumdeck.dat").string()))
      return fail("cannot write the settings file"), false;
    if (!xvfb_.start(artefact("xvfb.log"))) return fail("Xvfb did not start"), false;
    // The disk driver writes a buffer per delay: one buffer's length in whole ms keeps it near
    // real time.
    const int delay_ms = device_.buffer_frames * 1000 / device_.rate;
    if (!game_.start(binary(), {"-normal", "--replay", artefact("perfect.sdr")},
                     {"DISPLAY=" + xvfb_.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                      "SDL_DISKAUDIOFILE=" + work_.file("audio.raw"), "SDL_DISKAUDIODELAY=" + std::to_string(delay_ms),
                      "HOME=" + work_.path.string(), "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0",
                      "STRUMDECK_COUNTERS_FILE=" + artefact("play_counters.txt")},
                     work_.path.string(), artefact("program_output.txt")))
      return fail("cannot start the program"), false;
    if (!x_.open(xvfb_.name()) || !x_.find_window(START_TIMEOUT_MS)) return fail("no window"), false;
    const int song_ms = static_cast<int>(run_.plan.steps.empty() ? 0 : run_.plan.steps.back().song_ms);
    if (!wait_for(results_one_player, song_ms + SONG_SPARE_MS, &results_)) return fail("no results screen"), false;
    usleep(SETTLE_MS * 1000);
    results_ = x_.capture();
    results_.save_ppm(artefact("results.ppm"));
    return true;
  }

  bool wait_for(const Probe& probe, int timeout_ms, Capture* shown) {
    for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms); Clock::now() < end && game_.running();
         usleep(100000)) {
      const Capture s = x_.capture();
      if (!s.empty() && probe(s)) {
        *shown = s;
        return true;
      }
    }
    return false;
  }

  // A press can fall into frames that read no keys, so one that changed nothing in 3 s is made
  // once more.
  bool press(unsigned long keysym, const Probe& probe, const std::string& name, Capture* shown) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      x_.tap(keysym);
      if (wait_for(probe, 3000, shown)) return true;
    }
    x_.capture().save_ppm(artefact(("failed_" + name + ".ppm").c_str()));
    fail("no " + name + " screen");
    return false;
  }

  // Over the middle half of the song the band is as loud as the song's tracks mixed with every
  // stem, and louder than song.ogg alone by what the stems add. The game mixes integers from the
  // same decoder's values, so the file matches the mix value for value; the 1 % and 10 % leave
  // room for an underrun's buffer of silence (0.05 % of a 20 s window each) and a judged miss's
  // short mute of the guitar, and nothing for a stem left out or mixed at another level.
  void check_band() {
    const BandLoudness m = measure_band(work_.file("audio.raw"), song_, rhythm_, device_);
    // Written at the song's end: lost ticks leave replay frames unplayed, underruns silence.
    const PlayCounters counters = read_play_counters(artefact("play_counters.txt"));
    std::printf("%s: %s %s: %ld ticks lost, %ld underruns; music from frame %ld (%ld of 4410 values unlike the "
                "mix), %.1f s window RMS: recorded %.0f, with the stems %.0f, song.ogg alone %.0f\n",
                program_.c_str(), song_.filename().c_str(), rhythm_ ? "rhythm" : "lead", counters.ticks_lost,
                counters.audio_underruns, m.music_start, m.mismatched, m.window_s, m.recorded, m.with_stems,
                m.song_alone);
    if (!m.failure.empty()) return fail("the band was not measured: " + m.failure);
    if (m.with_stems <= 1.1 * m.song_alone) fail("the stems add too little to the mix to be measured");
    if (std::abs(m.recorded / m.with_stems - 1) > 0.01) fail("the recording is not as loud as the mix with the stems");
    const double added = (m.recorded - m.song_alone) / (m.with_stems - m.song_alone);
    if (added < 0.9 || added > 1.1)
      fail("the recording is louder than song.ogg alone by " + std::to_string(added) + " times what the stems add");
  }

  // The results' accuracy and stars; the digits are learnt afterwards from the same program's
  // sound options, reached from the main menu the results lead to.
  void read_accuracy() {
    const int stars = count_stars(results_, 320);
    if (song_failed(results_)) fail("the results say the song failed");
    if (stars != 5) fail("the results show " + std::to_string(stars) + " stars, expected 5");
    usleep(RESULTS_LOCK_MS * 1000);
    Capture shown;
    const Probe after = [](const Capture& s) { return main_menu(0)(s) || hall_of_fame(s); };
    if (!press(XK_Return, after, "after_results", &shown)) return;
    if (hall_of_fame(shown)) {
      for (int letter = 0; letter < 3; ++letter) x_.tap(XK_Return);  // the name offered, saved on the third
      if (!wait_for(main_menu(0), 20000, &shown)) return fail("no main menu after the hall of fame");
    }
    constexpr int SOUND_OPTIONS_ITEM = 5;
    for (int item = 1; item <= SOUND_OPTIONS_ITEM; ++item)
      if (!press(XK_Down, main_menu(item), "main_menu_item_" + std::to_string(item), &shown)) return;
    if (!press(XK_Return, sound_options(0), "sound_options", &shown)) return;
    const PressFor pressing = [this](unsigned long k, const Probe& p, const std::string& n, Capture* s) {
      return press(k, p, n, s);
    };
    Digits digits;
    if (!learn_volume_digits(digits, shown, pressing)) return;
    if (!digits.complete()) return fail("the volume row did not show every digit");
    const std::string accuracy = digits.read(results_, ACCURACY_DIGITS_X, ACCURACY_DIGITS_Y, TEXT);
    accuracy_ = accuracy.empty() ? -1 : std::stoi(accuracy);
    std::printf("%s: results: accuracy %d %% (planned %d), %d stars\n", program_.c_str(), accuracy_,
                run_.expected.accuracy, stars);
    if (accuracy_ != run_.expected.accuracy)
      fail("the results show " + std::to_string(accuracy_) + " %, planned " + std::to_string(run_.expected.accuracy));
  }

  std::string program_;
  fs::path song_;
  bool rhythm_;
  fs::path artefacts_;
  AudioDevice device_ = device_for(false);
  PlannedRun run_;
  TempFolder work_;
  Xvfb xvfb_;
  Child game_;
  XSide x_;
  Capture results_;
  int accuracy_ = -1;
  std::vector<std::string> failures_;
  double seconds_ = 0;
};

// Side by side, to keep real time short: strumdeck-gl plays the band-split demo song's lead
// whole; strumdeck-d3d the made-over fixture's rhythm part over its first stretch (without the
// fixtures, the demo song's rhythm part whole).
TEST(BandSplitPrograms, ReplayedWithTheWholeBand) {
  if (!fs::exists(BAND_SPLIT_SONG / "notes.mid")) GTEST_SKIP() << "no band-split demo song in " << BAND_SPLIT_SONG;
  ASSERT_TRUE(init_x_threads());
  ignore_x_errors();
  fs::path other = BAND_SPLIT_SONG;
  if (have_fixtures()) {
    const MadeOver stretch =
        write_made_over_song(fs::path(BAND_SPLIT_OUTPUT_DIR) / "chaos_god_named_stretch", MADE_OVER_STRETCH_NOTES);
    ASSERT_EQ(stretch.failure, "") << "the made-over fixture song";
    other = stretch.folder;
  }
  ReplayInProgram runs[] = {{"strumdeck-gl", BAND_SPLIT_SONG, false}, {"strumdeck-d3d", other, true}};
  std::thread first([&runs] { runs[0].run(); });
  runs[1].run();
  first.join();
  for (const ReplayInProgram& r : runs) {
    std::printf("%s: %.0f s\n", r.program().c_str(), r.seconds());
    for (const std::string& f : r.failures()) ADD_FAILURE() << f;
  }
}

}  // namespace
