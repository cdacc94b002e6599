// Ten plays in a row of one long fixture song on the software-rasterizer program built with
// AddressSanitizer, by the scripted player with a random playing style per song, in Training
// (75 % speed, never failed, so every play runs the whole song whatever the input): no leak at
// exit (LeakSanitizer), resident memory back in the main menu after song 10 within a small
// margin of what it was after song 5, no audio underrun while the songs played, and at most
// 1 % of the 20 ms ticks lost. Screens of a failed step and the program's output are kept in
// soak_output/ of this build folder. Takes about 45 minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/whole_program/game_run.h"
#include "bench/whole_program/scripted_play.h"
#include "tests/player/screen_reading.h"

namespace fs = std::filesystem;

namespace {

constexpr int PLAYS = 10;
// The resident size is compared from this play on: AddressSanitizer's allocator (its quarantine
// and size classes) keeps growing into the song's peak over the first plays (53.4 MB after
// play 2, 56.5 MB after play 5, 59.7 MB after play 10 of a 3-minute song, its peak within
// 0.3 MB of 60.2 MB from play 5 on, and no leak at exit), while the plain build stays within
// 1 MB of its second play over twelve plays of a short song.
constexpr int BASELINE_PLAY = 5;
constexpr long RSS_MARGIN_KB = 4096;    // or 5 % of the baseline, whichever is larger
constexpr double LOST_TICKS_LIMIT = 0.01;
constexpr int MAIN_MENU_TIMEOUT_MS = 180000;  // start-up under AddressSanitizer, title, scan

// A style per play: every n-th note missed, an empty strum in every n-th gap, or none of either.
Playing random_playing(std::mt19937& random) {
  std::uniform_int_distribution<int> style(0, 2), every(3, 8);
  switch (style(random)) {
    case 0: return {Style::MISS_EVERY, every(random)};
    case 1: return {Style::EMPTY_STRUMS, every(random)};
    default: return {Style::PERFECT, 0};
  }
}

const char* style_name(Style s) {
  switch (s) {
    case Style::MISS_EVERY: return "miss every";
    case Style::EMPTY_STRUMS: return "empty strum every";
    case Style::PERFECT: return "perfect";
    default: return "nothing";
  }
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SoakTest, TenPlaysOfALongSongLeakNothingAndKeepTime) {
  const fs::path song = SOAK_SONG;
  if (!fs::exists(song / "notes.mid")) GTEST_SKIP() << "no fixture song at " << song;
  ASSERT_TRUE(init_x_threads());
  ignore_x_errors();
  const std::string out = SOAK_OUTPUT_DIR;
  std::error_code ignored;
  fs::remove_all(out, ignored);

  GameOptions options;
  options.program = SOAK_PROGRAM;
  options.songs = {song};
  options.artefacts = out;
  options.training_device = true;
  // A small quarantine, so that freed memory held back for use-after-free checks does not pass
  // for growth; leaks are checked at exit, X11's own excepted.
  options.asan_options = "detect_leaks=1:quarantine_size_mb=16";
  options.lsan_options = "suppressions=" SOAK_LSAN_SUPPRESSIONS ":print_suppressions=0";
  GameRun run(options);
  ASSERT_TRUE(run.start()) << run.error();
  ASSERT_TRUE(run.wait_for(main_menu(0), "main_menu", MAIN_MENU_TIMEOUT_MS)) << run.error();

  const unsigned seed = std::random_device{}();
  std::printf("soak: seed %u\n", seed);
  std::mt19937 random(seed);
  ScriptedPlayer player(run);
  long baseline_kb = -1, last_kb = -1;
  for (int play = 1; play <= PLAYS; ++play) {
    const Playing playing = random_playing(random);
    const SongPlay p = player.play(song, playing, true);
    ASSERT_TRUE(p.finished) << "play " << play << ": " << run.error();
    last_kb = run.status_kb("VmRSS");
    if (play == BASELINE_PLAY) baseline_kb = last_kb;
    std::printf("soak: play %d (%s %d)%s: %.0f s, CPU %.1f s, VmRSS in the main menu %ld kB, VmHWM %ld kB\n", play,
                style_name(playing.style), playing.every, p.failed ? " failed" : "", p.seconds,
                ticks_to_seconds(p.cpu.total()), last_kb, p.peak_kb);
    std::fflush(stdout);
  }
  EXPECT_LE(last_kb - baseline_kb, std::max(RSS_MARGIN_KB, baseline_kb / 20))
      << "resident memory grew from " << baseline_kb << " kB after play " << BASELINE_PLAY << " to " << last_kb
      << " kB after play " << PLAYS;

  EXPECT_EQ(run.stop(120000), 0) << "the program did not end cleanly; see " << run.output_file();
  const std::string output = read_text(run.output_file());
  const size_t report = output.find("Sanitizer");
  EXPECT_EQ(report, std::string::npos) << output.substr(report == std::string::npos ? 0 : report);
  const PlayCounters c = run.counters();
  ASSERT_TRUE(c.read) << "the program wrote no counters";
  const long ticks = c.ticks_served + c.ticks_lost;
  std::printf("soak: ticks served %ld, lost %ld; audio underruns %ld\n", c.ticks_served, c.ticks_lost,
              c.audio_underruns);
  EXPECT_EQ(c.audio_underruns, 0);
  EXPECT_LE(c.ticks_lost, static_cast<long>(ticks * LOST_TICKS_LIMIT));
}

}  // namespace
