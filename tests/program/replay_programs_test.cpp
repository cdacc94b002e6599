// Replays through both real programs under Xvfb: a run played with real keys, watched again
// from its results screen (SEL/TAB) back to the same results picture, and its replay file on
// the virtual clock of both programs (--simulate) to the same results and played by the other
// program (--replay) to its results screen.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/replay_file.h"
#include "tests/player/screen_reading.h"
#include "tests/player/short_songs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int SONG_NOTES = 8;         // about 12 s a play, with the preroll
constexpr int PLAY_TIMEOUT_MS = 60000;
constexpr int STRUM_EVERY_MS = 400;   // the short song's note spacing; the frets held decide hits
constexpr Rect RESULTS_AREA{0, 0, 640, 480};

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> replay_files(const fs::path& work) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(work / REPLAY_FOLDER, error))
    if (entry.path().extension() == ".sdr") files.push_back(entry.path());
  return files;
}

// Both pictures the same size and each channel within the builds' tolerance.
bool same_picture(const Capture& a, const Capture& b) {
  if (a.empty() || a.width != b.width || a.height != b.height) return false;
  for (size_t i = 0; i < a.rgb.size(); ++i)
    if (std::abs(a.rgb[i] - b.rgb[i]) > Capture::TOLERANCE) return false;
  return true;
}

// What reads the same off results screens drawn by either program (their text is rasterised
// a little differently, so the figures are compared through --simulate): title and stars.
bool same_title_and_stars(const Capture& a, const Capture& b) {
  return song_failed(a) == song_failed(b) && count_stars(a, 320) == count_stars(b, 320);
}

// Captures until the results screen is up, or the time is up; the last capture.
Capture wait_for_results(XSide& x, int timeout_ms) {
  Capture c;
  for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms); Clock::now() < end; usleep(200000)) {
    c = x.capture(RESULTS_AREA);
    if (!c.empty() && results_one_player(c)) break;
  }
  return c;
}

// Captures until the picture matches wanted, after one that did not, or the time is up.
bool wait_for_picture_again(XSide& x, const Capture& wanted, int timeout_ms) {
  bool changed = false;
  for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms); Clock::now() < end;) {
    const bool same = same_picture(x.capture(RESULTS_AREA), wanted);
    if (same && changed) return true;
    changed = changed || !same;
    usleep(200000);
  }
  return false;
}

class Programs {
 public:
  explicit Programs(const TempFolder& work) : work_(work) {}
  bool start_display() { return display_.start(work_.file("xvfb.log")); }
  // The program in the work folder (its save files and replays/ go there), with the disk audio
  // driver so that the music runs on a thread as with a device.
  bool start(Child& game, const std::string& program, const std::vector<std::string>& args,
             const std::string& output) {
    return game.start(std::string(STRUMDECK_BINARY_DIR) + "/" + program, args,
                      {"DISPLAY=" + display_.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                       "SDL_DISKAUDIOFILE=/dev/null", "SDL_DISKAUDIODELAY=46", "HOME=" + work_.path.string(),
                       "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"},
                      work_.path.string(), output);
  }
  // "--simulate FILE" of program: its printed results, or "" when it failed.
  std::string simulate(const std::string& program, const fs::path& replay) {
    Child run;
    const std::string output = work_.file((program + "-simulate.txt").c_str());
    if (!run.start(std::string(STRUMDECK_BINARY_DIR) + "/" + program, {"--simulate", replay.string()},
                   {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"}, work_.path.string(), output) ||
        run.wait_exit(30000) != 0)
      return "";
    return file_text(output);
  }
  const std::string& display() const { return display_.name(); }

 private:
  const TempFolder& work_;
  Xvfb display_;
};

// Holds the green fret and strums every STRUM_EVERY_MS until the run's replay is written.
bool play_with_keys(XSide& x, const fs::path& work) {
  x.key(XK_F1, true);
  for (auto end = Clock::now() + std::chrono::milliseconds(PLAY_TIMEOUT_MS);
       Clock::now() < end && replay_files(work).empty();) {
    x.tap(XK_Return);
    usleep((STRUM_EVERY_MS - 120) * 1000);
  }
  x.key(XK_F1, false);
  return !replay_files(work).empty();
}

int count_of(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

class ReplayPrograms : public testing::TestWithParam<std::pair<const char*, const char*>> {
 protected:
  static void SetUpTestSuite() { ignore_x_errors(); }
};

TEST_P(ReplayPrograms, WatchedFromTheResultsAndPlayedByTheOtherProgram) {
  const auto [recorder, player] = GetParam();
  TempFolder work;
  ASSERT_TRUE(write_short_song(work.file("song"), SONG_NOTES)) << "oggenc (vorbis-tools) is needed";
  Programs programs(work);
  ASSERT_TRUE(programs.start_display());

  // A run with real keys, to its results screen.
  const std::string output = work.file("recorder.txt");
  Child game;
  ASSERT_TRUE(programs.start(game, recorder, {"-normal", "--play", work.file("song") + "/"}, output));
  XSide x;
  ASSERT_TRUE(x.open(programs.display()));
  ASSERT_TRUE(x.find_window(20000));
  ASSERT_TRUE(play_with_keys(x, work.path)) << file_text(output);
  usleep(1500000);  // past the results screen's input lock
  const Capture results = wait_for_results(x, PLAY_TIMEOUT_MS);
  ASSERT_TRUE(!results.empty() && results_one_player(results)) << "no results screen\n" << file_text(output);
  results.save_ppm(work.file("results.ppm"));

  // Watched from there: the song again, then the same results.
  x.tap(XK_Tab);
  EXPECT_TRUE(wait_for_picture_again(x, results, PLAY_TIMEOUT_MS)) << "the results did not come back";
  x.capture(RESULTS_AREA).save_ppm(work.file("after_watching.ppm"));
  EXPECT_EQ(count_of(file_text(output), "Non realtime"), 2) << "the song is played once more";
  EXPECT_EQ(count_of(file_text(output), "recorded match\n"), 1) << "watched to the recorded figures";
  const std::vector<fs::path> replays = replay_files(work.path);
  ASSERT_EQ(replays.size(), 1u) << "watching records nothing";
  game.signal_and_reap(SIGTERM);

  Replay replay;
  ASSERT_EQ(load_replay_file(replays[0].string(), &replay), ReplayRead::READ);
  bool strummed = false;
  for (const ReplayFrame& f : replay.frames) strummed = strummed || f.controls[0].pressed != 0;
  EXPECT_TRUE(strummed) << "the keys reached the recording";

  // Both programs on the virtual clock print the recorded results.
  const std::string simulated = programs.simulate(recorder, replays[0]);
  EXPECT_NE(simulated.find("player1 score " + std::to_string(replay.results.players[0].score) + "\n"),
            std::string::npos)
      << simulated;
  EXPECT_NE(simulated.find("player1 stars " + std::to_string(replay.results.players[0].stars) + "\n"),
            std::string::npos)
      << simulated;
  EXPECT_EQ(programs.simulate(player, replays[0]), simulated);

  // The other program plays the file with its music and ends on the same results screen.
  Child other;
  const std::string other_output = work.file("player.txt");
  ASSERT_TRUE(programs.start(other, player, {"-normal", "--replay", replays[0].string()}, other_output));
  x.close();
  ASSERT_TRUE(x.open(programs.display()));
  ASSERT_TRUE(x.find_window(20000));
  ASSERT_TRUE(results_one_player(wait_for_results(x, PLAY_TIMEOUT_MS))) << file_text(other_output);
  usleep(500000);  // the first frames of the screen may still show the font being built
  const Capture other_results = x.capture(RESULTS_AREA);
  other_results.save_ppm(work.file("other_program.ppm"));
  EXPECT_TRUE(same_title_and_stars(results, other_results));
  EXPECT_EQ(count_of(file_text(other_output), "recorded match\n"), 1) << file_text(other_output);
  EXPECT_EQ(replay_files(work.path).size(), 1u) << "a replay played back is not recorded again";
  other.signal_and_reap(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ReplayPrograms,
                         testing::Values(std::pair{"strumdeck-gl", "strumdeck-d3d"},
                                         std::pair{"strumdeck-d3d", "strumdeck-gl"}),
                         [](const auto& info) { return std::string(info.param.first).substr(10) + "_recorded"; });

}  // namespace
