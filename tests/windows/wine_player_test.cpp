// The scripted player on both Windows programs under Wine and on strumdeck-gl on Linux, side by
// side: a perfect EXPERT run of a demo song, timed by the file SDL's disk audio driver writes on
// Windows as on Linux, gives the Linux program's results and hall of fame entry. A
// failed run keeps its screens and timing log in wine_player_output/ of this build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/player/player_run.h"
#include "tests/windows/wine_session.h"

namespace {

namespace fs = std::filesystem;

constexpr long STARVED_TICKS = 5;
constexpr int MAX_ATTEMPTS = 3;
const fs::path DEMO_SONGS = fs::path(STRUMDECK_WINDOWS_BUILD) / "strumdeck-windows" / "songs";

TEST(WinePlayer, PerfectDemoSongRunGivesTheLinuxResults) {
  ASSERT_TRUE(fs::exists(DEMO_SONGS / "pack_demo")) << "no demo songs in " << DEMO_SONGS;
  ASSERT_TRUE(init_x_threads());
  ASSERT_FALSE(wine_program().empty()) << "no wine";
  const std::string out = WINE_PLAYER_OUTPUT_DIR;
  const char* const programs[] = {"strumdeck-gl", "strumdeck-gl.exe", "strumdeck-d3d.exe"};
  std::unique_ptr<Lane> lanes[3];
  for (int i = 0; i < 3; ++i) {
    lanes[i] = std::make_unique<Lane>(programs[i], std::vector<fs::path>{DEMO_SONGS / "pack_demo"},
                                      out + "/" + programs[i], LaneSetup{});
    if (i == 0) continue;
    // A prefix each: programs of one prefix share its desktop, where only one window at a time
    // is the foreground one that gets the keys.
    const std::string prefix = wine_prefix(std::string(WINE_PREFIX_FOLDER) + "/" + programs[i]);
    ASSERT_FALSE(prefix.empty()) << "no Wine prefix for " << programs[i];
    lanes[i]->run_under_wine({(fs::path(STRUMDECK_WINDOWS_BUILD) / "strumdeck-windows" / programs[i]).string(),
                              wine_program(), wine_environment(prefix)});
  }
  // Launched here: the children die with the thread that starts them.
  bool launched[3];
  for (int i = 0; i < 3; ++i) launched[i] = lanes[i]->launch();
  RunResult results[3];
  std::thread runs[3];
  for (int i = 0; i < 3; ++i) {
    runs[i] = std::thread([&, i] {
      Lane& lane = *lanes[i];
      if (!launched[i] || !lane.settle()) return;
      RunSpec run;
      run.name = "perfect_first_light";
      run.song = lane.songs_folder() / "pack_demo" / "first_light";
      run.hall_name = "WIN";
      // A run that missed notes while the game lost ticks was starved by the machine, as in
      // the Linux player's runs: it is played again, up to three times in all.
      for (int attempt = 1;; ++attempt) {
        results[i] = lane.play(run);
        const bool perfect = results[i].finished && results[i].accuracy[0] == results[i].expected[0].accuracy;
        if (perfect || results[i].ticks_lost < STARVED_TICKS || attempt == MAX_ATTEMPTS || !lane.ready()) break;
        std::printf("%s: played again: the game lost %ld ticks in attempt %d\n", programs[i], results[i].ticks_lost,
                    attempt);
        lane.set_aside_attempt(attempt);
      }
      lane.finish_run();
    });
  }
  for (std::thread& t : runs) t.join();

  // Every head struck in each run, so everything but the sustains' points is the same; those
  // follow each run's own timing (they differ between two Linux runs too) within their bound.
  const RunResult& linux_run = results[0];
  ASSERT_TRUE(linux_run.finished) << "the Linux run did not come back to the main menu";
  EXPECT_EQ(linux_run.accuracy[0], linux_run.expected[0].accuracy) << "the Linux run was not perfect";
  for (int i = 1; i < 3; ++i) {
    const RunResult& r = results[i];
    const std::string program = programs[i];
    ASSERT_TRUE(r.finished) << program << ": the run did not come back to the main menu";
    EXPECT_FALSE(r.failed_title) << program;
    EXPECT_EQ(r.accuracy[0], linux_run.accuracy[0]) << program << ": the accuracy";
    EXPECT_EQ(r.stars[0], linux_run.stars[0]) << program << ": the stars";
    EXPECT_EQ(r.longest[0], linux_run.longest[0]) << program << ": the longest note sequence";
    EXPECT_EQ(r.end_multiplier, linux_run.end_multiplier) << program << ": the multiplier after the last note";
    const Outcome& e = r.expected[0];
    const int64_t least = e.strum_score + r.phrases * PHRASE_BONUS;
    EXPECT_GE(r.score[0], shown_score(least)) << program << ": the score";
    EXPECT_LE(r.score[0], shown_score(least + e.sustain_bound)) << program << ": the score";
    EXPECT_EQ(r.hall_score, r.score[0]) << program << ": the hall of fame's new place";
    EXPECT_TRUE(r.hall_entry) << program << ": no entry for the song in songs_score.dat";
    EXPECT_EQ(r.best.score, r.score[0]) << program << ": the saved best score";
    EXPECT_EQ(r.best.name, linux_run.best.name) << program << ": the saved name";
    EXPECT_EQ(r.best.name, "WIN") << program << ": the saved name";
  }
}

}  // namespace
