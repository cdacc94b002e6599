// The scripted player on both real programs, each on its own Xvfb, side by side, where real keys,
// real time and real audio must meet: a perfect EXPERT run of a demo song, one through Alt+Return,
// a perfect run by ear through a sound server, one with the Slow device buffer, and the timing
// calibration made by a player who strikes late. The other styles and songs play on the virtual
// clock (tests/program/simulation_test.cpp). A failed run keeps its screens and the player's timing
// log in player_output/<program>/<run>/ of this build folder; a run that failed while the game
// lost ticks is played again (play_checked).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/player_run.h"
#include "tests/player/short_songs.h"

namespace {

namespace fs = std::filesystem;

const char* const PROGRAMS[] = {"strumdeck-gl", "strumdeck-d3d"};
const fs::path DEMO_SONGS = fs::path(STRUMDECK_BINARY_DIR) / "songs";
constexpr const char* SHORT_SONG_FOLDER = "spaced_notes";

// The generated short song, written once for every lane.
const fs::path& short_song_source() {
  // Declared before the path, whose initialiser uses it, and static so that the folder outlasts
  // every lane linked to it. A failed write leaves an empty path for the rest of the process, as
  // statics are set once.
  static TempFolder folder;
  static const fs::path path =
      write_short_song((folder.path / SHORT_SONG_FOLDER).string()) ? folder.path / SHORT_SONG_FOLDER : fs::path();
  return path;
}

std::vector<fs::path> lane_songs() { return {DEMO_SONGS / "pack_demo", short_song_source()}; }

// Checks of one run, gathered before the lane hears of them: a starved run is played again.
class RunCheck {
 public:
  explicit RunCheck(std::string run) : run_(std::move(run)) {}

  void is(bool holds, const std::string& what) {
    if (!holds) failures_.push_back(run_ + ": " + what);
  }
  void eq(long long actual, long long expected, const std::string& what) {
    is(actual == expected, what + " is " + std::to_string(actual) + ", expected " + std::to_string(expected));
  }
  void within(long long actual, long long low, long long high, const std::string& what) {
    is(actual >= low && actual <= high,
       what + " is " + std::to_string(actual) + ", expected " + std::to_string(low) + " to " + std::to_string(high));
  }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  std::string run_;
  std::vector<std::string> failures_;
};

using Checks = std::function<void(const RunResult&, RunCheck&)>;

// Five ticks lost between two resyncs put the game's chart 100 ms behind the music, all but
// 7 ms of a strike's early spare (note_plan.h).
constexpr long STARVED_TICKS = 5;
constexpr int MAX_ATTEMPTS = 3;

// Plays a run and checks it. A run whose checks failed while the game lost STARVED_TICKS or
// more of its ticks was played on a machine too slow for the game to keep time (a shared host
// slows this one now and then): it shows nothing either way, so it is played again, up to
// MAX_ATTEMPTS in all, and the failed attempt's screens and timing log are kept beside.
void play_checked(Lane& lane, const RunSpec& run, const Checks& checks) {
  for (int attempt = 1;; ++attempt) {
    const RunResult r = lane.play(run);
    RunCheck c(run.name);
    if (r.finished) c.is(r.ticks_lost >= 0, "the game wrote no play counters at the song's end");
    checks(r, c);
    const bool starved = r.ticks_lost >= STARVED_TICKS;
    if (!c.failures().empty() && starved && attempt < MAX_ATTEMPTS && lane.ready()) {
      std::printf("%s: %s played again: the game lost %ld ticks in attempt %d, which failed: %s\n",
                  lane.program().c_str(), run.name.c_str(), r.ticks_lost, attempt, c.failures().front().c_str());
      lane.set_aside_attempt(attempt);
      continue;
    }
    for (const std::string& failure : c.failures()) lane.fail(failure);
    lane.finish_run();
    return;
  }
}

// One lane per program, run side by side.
class Lanes {
 public:
  explicit Lanes(LaneSetup setup) {
    const std::string kind = setup.sound_server ? "_sound_server" : setup.slow_audio ? "_slow_audio" : "";
    for (int i = 0; i < 2; ++i)
      lanes_[i] = std::make_unique<Lane>(PROGRAMS[i], lane_songs(), std::string(PLAYER_OUTPUT_DIR) + "/" + PROGRAMS[i] + kind,
                                         setup);
    for (auto& lane : lanes_) lane->launch();
    std::thread first([this] { lanes_[0]->settle(); });
    lanes_[1]->settle();
    first.join();
    for (auto& lane : lanes_) lane->restart_with_effects_silent();
  }

  // Runs body on both lanes at once, on each that is still ready.
  void both(const std::function<void(Lane&)>& body) {
    // Readiness is asked once, before the body. A lane that is not ready fails the test while the
    // other lane still plays.
    auto run = [&body](Lane& lane) {
      if (lane.ready())
        body(lane);
      else
        ADD_FAILURE() << lane.program() << ": not ready, after a failure at its start or in an earlier run";
    };
    // Both threads call the same body at once, so it may change only its locals and its own lane.
    // The join keeps the captured references valid.
    std::thread first([&] { run(*lanes_[0]); });
    run(*lanes_[1]);
    first.join();
  }

 private:
  std::unique_ptr<Lane> lanes_[2];
};

class ScriptedPlayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_lanes({}); }
  static void start_lanes(LaneSetup setup) {
    if (!fs::exists(DEMO_SONGS / "pack_demo")) GTEST_SKIP() << "no demo songs in " << DEMO_SONGS;
    ASSERT_TRUE(init_x_threads());
    ASSERT_FALSE(short_song_source().empty()) << "the short song could not be written";
    lanes_ = new Lanes(setup);
  }
  static void TearDownTestSuite() {
    delete lanes_;
    lanes_ = nullptr;
  }
  static Lanes* lanes_;
};
Lanes* ScriptedPlayer::lanes_ = nullptr;

RunSpec single(const std::string& name, const fs::path& song, Playing playing, const std::string& hall_name) {
  RunSpec run;
  run.name = name;
  run.song = song;
  run.playing[0] = playing;
  run.hall_name = hall_name;
  return run;
}

Checks perfect_checks(const RunSpec& run);

// A perfect EXPERT run: every head struck, the hall of fame entered and saved.
void check_perfect(Lane& lane, const RunSpec& run) { play_checked(lane, run, perfect_checks(run)); }

Checks perfect_checks(const RunSpec& run) {
  return [&run](const RunResult& r, RunCheck& c) {
    const Outcome& e = r.expected[0];
    c.is(r.finished, "the run did not come back to the main menu");
    c.is(!r.failed_title, "the results say the song failed");
    c.eq(r.accuracy[0], e.accuracy, "the accuracy");
    c.eq(r.stars[0], 5, "the stars");
    c.eq(r.longest[0], e.hits, "the longest note sequence");
    c.eq(r.end_multiplier, 4, "the multiplier after the last note");
    // Strums and completed phrases are the least a perfect run scores; sustains add at most the bound.
    const int64_t least = e.strum_score + r.phrases * PHRASE_BONUS;
    c.within(r.score[0], shown_score(least), shown_score(least + e.sustain_bound), "the score");
    c.eq(r.hall_score, r.score[0], "the hall of fame's new place");
    c.is(r.hall_entry, "no entry for the song in songs_score.dat");
    c.eq(r.best.score, r.score[0], "the saved best score");
    c.is(r.best.name == run.hall_name, "the saved name is \"" + r.best.name + "\", expected \"" + run.hall_name + "\"");
  };
}

// The proof that real keys, real time and real audio still meet: one demo song, under two
// minutes a program.
TEST_F(ScriptedPlayer, PerfectExpertRunOfADemoSong) {
  lanes_->both([](Lane& lane) {
    check_perfect(lane, single("perfect_first_light", lane.songs_folder() / "pack_demo" / "first_light", {}, "BYZ"));
  });
}

// Alt+Return in the lead-in gives the full screen (a new window, and in the OpenGL build a new
// context) for every note, and again after the last note the window: the run stays perfect, so
// the song's clock and judging went on through both, and the multiplier read afterwards shows
// the textures came along.
TEST_F(ScriptedPlayer, AltReturnDuringASongKeepsItPerfect) {
  lanes_->both([](Lane& lane) {
    RunSpec run = single("alt_return_in_song", lane.songs_folder() / SHORT_SONG_FOLDER, {}, "ALT");
    run.full_screen_at_ms = 2000;
    const Checks perfect = perfect_checks(run);
    play_checked(lane, run, [&perfect](const RunResult& r, RunCheck& c) {
      c.is(r.full_screen_shown, "Alt+Return in the song gave no full screen");
      c.is(r.window_shown_again, "Alt+Return after the last note gave no window");
      perfect(r, c);
    });
  });
}

constexpr double LATE_MS = 150;                 // the late player's lateness
constexpr int CALIBRATION_TOLERANCE_MS = 10;    // the most a measured offset may miss it by
constexpr int OFFSET_LIMIT_MS = 300;            // the offsets' range either way

// A calibration's checks; the lane hears of each failure.
void check_calibration(Lane& lane, const CalibrationResult& r, int audio_low, int audio_high) {
  RunCheck c("calibration");
  c.is(r.finished, "the calibration did not come back to the main menu");
  c.within(r.audio_offset_ms, audio_low, audio_high, "the audio offset stored");
  c.within(r.video_offset_ms, LATE_MS - CALIBRATION_TOLERANCE_MS, LATE_MS + CALIBRATION_TOLERANCE_MS,
           "the video offset stored");
  for (const std::string& failure : c.failures()) lane.fail(failure);
  lane.finish_run();
}

// Lanes of their own: the offsets the calibration stores stay in the lane's options file.
class ScriptedCalibration : public ScriptedPlayer {
 protected:
  static void SetUpTestSuite() { start_lanes({}); }
};

// A player who strikes every key 150 ms late strums 150 ms after each click he hears in the disk
// audio file and each flash he sees: the calibration measures 150 ms for both offsets, to within
// 10 ms, and with them he plays the song perfectly.
TEST_F(ScriptedCalibration, MeasuresAFixedLatenessAndPlaysPerfectWithIt) {
  lanes_->both([](Lane& lane) {
    check_calibration(lane, lane.calibrate("calibration_late", LATE_MS), LATE_MS - CALIBRATION_TOLERANCE_MS,
                      LATE_MS + CALIBRATION_TOLERANCE_MS);
    RunSpec calibrated = single("late_calibrated", lane.songs_folder() / SHORT_SONG_FOLDER, {}, "CAL");
    calibrated.late_ms = LATE_MS;
    check_perfect(lane, calibrated);
  });
}

class ScriptedSoundServer : public ScriptedPlayer {
 protected:
  static void SetUpTestSuite() {
    if (find_on_path("pulseaudio").empty()) GTEST_SKIP() << "no pulseaudio";
    start_lanes({.sound_server = true});
  }
};

// Through a real sound server, struck on the music as the sink plays it: the judging keeps to
// the music the player hears.
TEST_F(ScriptedSoundServer, PerfectRunByEar) {
  lanes_->both([](Lane& lane) {
    check_perfect(lane, single("perfect_by_ear", lane.songs_folder() / SHORT_SONG_FOLDER, {}, "EAR"));
  });
}

// The late player calibrates by ear through the sink: the audio offset adds the sound server's
// delay to his lateness (the figure is printed); the flashes measure his lateness alone. Last in
// the suite, as the offsets stay stored.
TEST_F(ScriptedSoundServer, CalibrationByEarAddsTheServersDelay) {
  lanes_->both([](Lane& lane) {
    check_calibration(lane, lane.calibrate("calibration_by_ear", LATE_MS), LATE_MS - CALIBRATION_TOLERANCE_MS,
                      OFFSET_LIMIT_MS);
  });
}

class ScriptedSlowAudio : public ScriptedPlayer {
 protected:
  static void SetUpTestSuite() { start_lanes({.slow_audio = true}); }
};

// "Audio Loop: Slow" doubles the device buffer: the song clock still follows the music.
TEST_F(ScriptedSlowAudio, PerfectRunWithTheSlowBuffer) {
  lanes_->both([](Lane& lane) {
    check_perfect(lane, single("perfect_slow_audio", lane.songs_folder() / SHORT_SONG_FOLDER, {}, "SLW"));
  });
}

}  // namespace
