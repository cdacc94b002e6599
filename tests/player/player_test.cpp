// The scripted player on both real programs, each on its own Xvfb, side by side: perfect
// EXPERT runs on demo and fixture songs, a run missing every fifth note, one playing nothing,
// two players on one keyboard in Battle and Cooperative, and Training. A failed run keeps its
// screens and the player's timing log in player_output/<program>/<run>/ of this build folder; a
// run that failed while the game lost ticks is played again (play_checked).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/band_loudness.h"
#include "tests/player/made_over_fixture.h"
#include "tests/player/player_run.h"
#include "tests/player/short_songs.h"

namespace {

namespace fs = std::filesystem;

const char* const PROGRAMS[] = {"strumdeck-gl", "strumdeck-d3d"};
const fs::path DEMO_SONGS = fs::path(STRUMDECK_BINARY_DIR) / "songs";
const fs::path FIXTURE_PACK = fs::path(STRUMDECK_SOURCE_DIR) / "../shared/fixtures/songs/pack-muldjord";
constexpr const char* SHORT_SONG_FOLDER = "spaced_notes";

// The generated short song, written once for every lane.
const fs::path& short_song_source() {
  static TempFolder folder;
  static const fs::path path =
      write_short_song((folder.path / SHORT_SONG_FOLDER).string()) ? folder.path / SHORT_SONG_FOLDER : fs::path();
  return path;
}

bool have_fixtures() { return fs::exists(FIXTURE_PACK / "chaos_god" / "notes.mid"); }

std::vector<fs::path> lane_songs() {
  std::vector<fs::path> songs = {DEMO_SONGS / "pack_demo", DEMO_SONGS / "open_road_shuffle", short_song_source()};
  if (have_fixtures()) songs.push_back(fs::canonical(FIXTURE_PACK));
  return songs;
}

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

// How a suite's lanes start: the device's rate, the sound server, the effects and the songs.
struct LaneSetup {
  bool training = false;
  bool sound_server = false;
  bool effects_silent = false;
  std::vector<fs::path> songs;
  std::string kind;  // names the suite's artefact folders
};

// One lane per program, run side by side.
class Lanes {
 public:
  explicit Lanes(const LaneSetup& setup) {
    for (int i = 0; i < 2; ++i)
      lanes_[i] = std::make_unique<Lane>(PROGRAMS[i], setup.songs, std::string(PLAYER_OUTPUT_DIR) + "/" + PROGRAMS[i] + setup.kind,
                                         setup.training, setup.sound_server, setup.effects_silent);
    for (auto& lane : lanes_) lane->launch();
    std::thread first([this] { lanes_[0]->settle(); });
    lanes_[1]->settle();
    first.join();
    for (auto& lane : lanes_) lane->restart_with_effects_silent();
  }

  // Runs body on both lanes at once, on each that is still ready.
  void both(const std::function<void(Lane&)>& body) {
    auto run = [&body](Lane& lane) {
      if (lane.ready())
        body(lane);
      else
        ADD_FAILURE() << lane.program() << ": not ready, after a failure at its start or in an earlier run";
    };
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
    if (setup.songs.empty()) setup.songs = lane_songs();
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

// A perfect EXPERT run: every head struck, the hall of fame entered and saved; then the run's
// own checks, if any.
void check_perfect(Lane& lane, const RunSpec& run, const Checks& more = nullptr) {
  play_checked(lane, run, [&run, &more](const RunResult& r, RunCheck& c) {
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
    // The rhythm part shares the lead's hall of fame: after a lead run of the song its place
    // may be the second.
    const HallPlace& saved = run.rhythm ? r.own : r.best;
    c.eq(saved.score, r.score[0], "the saved best score");
    c.is(saved.name == run.hall_name, "the saved name is \"" + saved.name + "\", expected \"" + run.hall_name + "\"");
    if (more) more(r, c);
  });
}

TEST_F(ScriptedPlayer, PerfectExpertRunsOnDemoAndFixtureSongs) {
  lanes_->both([](Lane& lane) {
    const fs::path songs = lane.songs_folder();
    check_perfect(lane, single("perfect_first_light", songs / "pack_demo" / "first_light", {}, "BYZ"));
    check_perfect(lane, single("perfect_amber_waltz", songs / "pack_demo" / "amber_waltz", {}, "CZB"));
    if (have_fixtures())
      check_perfect(lane, single("perfect_chaos_god", songs / "pack-muldjord" / "chaos_god", {}, "ZYC"));
  });
  if (!have_fixtures()) std::printf("no fixture songs: the fixture run was left out\n");
}

TEST_F(ScriptedPlayer, MissingEveryFifthNoteKeepsStreaksBelowFive) {
  lanes_->both([](Lane& lane) {
    const RunSpec run = single("miss_every_fifth", lane.songs_folder() / SHORT_SONG_FOLDER, {Style::MISS_EVERY, 5}, "BBB");
    play_checked(lane, run, [](const RunResult& r, RunCheck& c) {
      const Outcome& e = r.expected[0];
      c.is(r.finished, "the run did not come back to the main menu");
      c.is(!r.failed_title, "the results say the song failed");
      c.eq(e.accuracy, 80, "the planned accuracy");
      c.within(r.accuracy[0], e.accuracy - 1, e.accuracy + 1, "the accuracy");
      c.eq(r.stars[0], stars_for(e.accuracy, 1), "the stars");
      c.within(r.longest[0], 1, 4, "the longest note sequence");
      c.eq(r.longest[0], e.longest_streak, "the longest note sequence");
      c.eq(r.end_multiplier, 1, "the multiplier after the last note");
    });
  });
}

TEST_F(ScriptedPlayer, PlayingNothingFailsTheSong) {
  lanes_->both([](Lane& lane) {
    RunSpec run = single("play_nothing", lane.songs_folder() / SHORT_SONG_FOLDER, {Style::NOTHING, 0}, "AAA");
    run.watch_meter = true;
    play_checked(lane, run, [](const RunResult& r, RunCheck& c) {
      c.is(r.expected[0].fails_at_chart_ms > 0, "the plan does not empty the meter");
      c.is(r.finished, "the run did not come back to the main menu");
      c.is(r.failed_title, "the results do not say \"Song Failed!!!\"");
      c.eq(r.score[0], 0, "the score");
      c.is(!r.meters.empty() && r.meters.front() >= 56, "the meter did not start near the middle");
      c.is(!r.meters.empty() && *std::min_element(r.meters.begin(), r.meters.end()) <= 8, "the meter never came near empty");
      c.is(!r.hall_of_fame_shown, "the hall of fame was shown");
      c.is(!r.scores_changed, "songs_score.dat changed after the failed song");
    });
  });
}

TEST_F(ScriptedPlayer, TwoPlayersOnOneKeyboardInBattleAndCooperative) {
  lanes_->both([](Lane& lane) {
    if (!lane.bind_player2_keys()) return;
    RunSpec battle;
    battle.name = "battle";
    battle.song = lane.songs_folder() / SHORT_SONG_FOLDER;
    battle.players = Players::BATTLE;
    battle.playing[0] = {Style::MISS_EVERY, 5};
    play_checked(lane, battle, [](const RunResult& b, RunCheck& c) {
      c.is(b.finished, "the run did not come back to the main menu");
      c.within(b.accuracy[0], b.expected[0].accuracy - 1, b.expected[0].accuracy + 1, "player 1's accuracy");
      c.eq(b.accuracy[1], b.expected[1].accuracy, "player 2's accuracy");
      c.eq(b.winner, 2, "the winner");
      c.is(!b.hall_of_fame_shown, "the hall of fame was shown after two players");
    });
    if (!lane.ready()) return;
    RunSpec together = battle;
    together.name = "cooperative";
    together.players = Players::COOPERATIVE;
    together.playing[0] = {};
    play_checked(lane, together, [](const RunResult& t, RunCheck& c) {
      c.is(t.finished, "the run did not come back to the main menu");
      for (int p = 0; p < 2; ++p) c.eq(t.accuracy[p], 100, "player " + std::to_string(p + 1) + "'s accuracy");
      c.is(t.score[0] > 0 && t.score[1] > 0, "a player without score");
      c.eq(t.full_score, t.score[0] + t.score[1], "the full score");
      c.is(!t.hall_of_fame_shown, "the hall of fame was shown after two players");
    });
  });
}

class ScriptedTraining : public ScriptedPlayer {
 protected:
  static void SetUpTestSuite() { start_lanes({.training = true, .songs = {}, .kind = "_training"}); }
};

// Training runs at 75 %: every note struck on the slowed timing with an empty strum in every
// gap, then nothing played at all. Neither moves the meter or fails, and neither enters the
// hall of fame, five stars or not.
TEST_F(ScriptedTraining, FollowsTheSlowerSongAndNeverFails) {
  lanes_->both([](Lane& lane) {
    for (const Playing& playing : {Playing{Style::EMPTY_STRUMS, 1}, Playing{Style::NOTHING, 0}}) {
      const bool nothing = playing.style == Style::NOTHING;
      RunSpec run = single(nothing ? "training_nothing" : "training_empty_strums", lane.songs_folder() / SHORT_SONG_FOLDER,
                           playing, "AAA");
      run.training = true;
      run.watch_meter = true;
      play_checked(lane, run, [nothing](const RunResult& r, RunCheck& c) {
        c.is(r.finished, "the run did not come back to the main menu");
        c.is(!r.failed_title, "the results say the song failed");
        c.eq(r.accuracy[0], nothing ? 0 : 100, "the accuracy");
        c.is(r.meters.size() > 20, "too few looks at the meter");
        for (int m : r.meters) c.within(m, 60, 68, "the meter");
        c.is(!r.hall_of_fame_shown, "the hall of fame was shown after Training");
        c.is(!r.scores_changed, "songs_score.dat changed after Training");
      });
    }
  });
}

class ScriptedSoundServer : public ScriptedPlayer {
 protected:
  static void SetUpTestSuite() {
    if (find_on_path("pulseaudio").empty()) GTEST_SKIP() << "no pulseaudio";
    start_lanes({.sound_server = true, .songs = {}, .kind = "_sound_server"});
  }
};

// Through a real sound server, struck on the music as the sink plays it: the judging keeps to
// the music the player hears.
TEST_F(ScriptedSoundServer, PerfectRunByEar) {
  lanes_->both([](Lane& lane) {
    check_perfect(lane, single("perfect_by_ear", lane.songs_folder() / SHORT_SONG_FOLDER, {}, "EAR"));
  });
}

// Song folders laid out as other games lay them out: the band-split demo song (named tracks,
// three stems, no song.ogg) and, with the fixtures, one made over by hand from a fixture song
// (made_over_fixture.h), in lanes whose effects are silent, so that the disk audio file holds
// the music alone.
const fs::path MADE_OVER_SONG = fs::path(MADE_OVER_SONGS_DIR) / "chaos_god_named";

class ScriptedBandSplit : public ScriptedPlayer {
 protected:
  static void SetUpTestSuite() {
    LaneSetup setup{.effects_silent = true, .songs = {DEMO_SONGS / "named_tracks_shuffle"}, .kind = "_band_split"};
    if (have_fixtures()) {
      made_over_failure_ = write_made_over_fixture(FIXTURE_PACK / "chaos_god", MADE_OVER_SONG,
                                                   "Chaos God (Named Tracks)", "Muldjord - www.muldjord.com");
      if (made_over_failure_.empty()) setup.songs.push_back(MADE_OVER_SONG);
    }
    start_lanes(setup);
  }
  static std::string made_over_failure_;  // why the made-over song was not written, or ""
};
std::string ScriptedBandSplit::made_over_failure_;

// The band in the disk audio file: over the middle half of the song it is as loud as the
// song's tracks mixed with every stem, and louder than with song.ogg alone by what the stems
// add. The game mixes integers from the same decoder's values, so the file matches the mix
// value for value; the 1 % and 10 % leave room for an underrun's buffer of silence (0.05 % of
// a 20 s window each) and nothing for a stem left out or mixed at another level.
void check_band(const Lane& lane, const RunSpec& run, RunCheck& c) {
  const BandLoudness m = measure_band(lane.audio_file(), run.song, run.rhythm, device_for(false));
  std::printf("%s: %s: music from frame %ld (%ld of 4410 values unlike the mix), %.1f s window RMS: recorded %.0f, "
              "with the stems %.0f, song.ogg alone %.0f\n",
              lane.program().c_str(), run.name.c_str(), m.music_start, m.mismatched, m.window_s, m.recorded, m.with_stems,
              m.song_alone);
  c.is(m.failure.empty(), "the band was not measured: " + m.failure);
  if (!m.failure.empty()) return;
  c.is(m.with_stems > 1.1 * m.song_alone, "the stems add too little to the mix to be measured");
  c.is(std::abs(m.recorded / m.with_stems - 1) <= 0.01, "the recording is not as loud as the mix with the stems");
  const double added = (m.recorded - m.song_alone) / (m.with_stems - m.song_alone);
  c.is(added >= 0.9 && added <= 1.1, "the recording is louder than song.ogg alone by " + std::to_string(added) +
                                         " times what the stems add");
}

TEST_F(ScriptedBandSplit, BothPartsPerfectWithTheBandsStems) {
  EXPECT_EQ(made_over_failure_, "") << "the made-over fixture song";
  const bool made_over = have_fixtures() && made_over_failure_.empty();
  lanes_->both([made_over](Lane& lane) {
    std::vector<std::pair<std::string, fs::path>> songs = {{"band_split", lane.songs_folder() / "named_tracks_shuffle"}};
    if (made_over) songs.push_back({"made_over", lane.songs_folder() / MADE_OVER_SONG.filename()});
    for (const auto& [name, song] : songs) {
      for (bool rhythm : {false, true}) {
        if (!lane.ready()) return;
        RunSpec run = single(name + (rhythm ? "_rhythm" : "_lead"), song, {}, rhythm ? "RHY" : "LED");
        run.rhythm = rhythm;
        check_perfect(lane, run, [&lane, &run](const RunResult&, RunCheck& c) { check_band(lane, run, c); });
      }
    }
  });
  if (!have_fixtures()) std::printf("no fixture songs: the made-over fixture song was left out\n");
}

}  // namespace
