// Replays recorded by both real programs give the same figures wherever they are played: the
// scripted player's perfect and every-fifth-missed runs, a battle and a cooperative run, played
// with real keys in real time (strumdeck-gl records the perfect run and the battle,
// strumdeck-d3d the others), each on both programs' virtual clocks (--simulate) to the score,
// notes hit, longest streak, multiplier, rock meter trace and stars the real run recorded, and
// played by the other program (--replay) to the real run's results screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/replay_file.h"
#include "tests/player/player_run.h"
#include "tests/player/short_songs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int SONG_NOTES = 10;  // two misses in every fifth; about 13 s a play with the lead-in
constexpr const char* SONG_FOLDER = "spaced_notes";
constexpr int SIMULATE_TIMEOUT_MS = 30000;
const char* const PROGRAMS[] = {"strumdeck-gl", "strumdeck-d3d"};

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The runs' replays in the folder (the hall of fame's copies are not runs).
std::vector<fs::path> run_replays(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".sdr" && entry.path().filename().string().rfind("hall-", 0) != 0)
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The value of the first line that starts with key and a space, or "" without one.
std::string line_value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

std::string joined(const std::vector<int32_t>& values) {
  std::string text;
  for (int32_t v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

struct Recording {
  RunSpec run;
  RunResult real;      // read off the recording program's screens
  fs::path file;       // its replay
  ReplayRead read = ReplayRead::MISSING;
  Replay replay;
  std::string simulated[2];    // --simulate of the file by each program, as PROGRAMS
  RunResult watched;           // read off the other program's screen playing the file
  std::string watched_output;  // what the other program printed meanwhile
};

// The runs each program records.
std::vector<RunSpec> runs_recorded_by(int lane, const fs::path& song) {
  RunSpec one;
  one.song = song;
  RunSpec two = one;
  two.playing[0] = {Style::MISS_EVERY, 5};
  if (lane == 0) {
    one.name = "perfect";
    one.hall_name = "EQU";
    two.name = "battle";
    two.players = Players::BATTLE;
  } else {
    one.name = "miss_every_fifth";
    one.playing[0] = {Style::MISS_EVERY, 5};
    two.name = "cooperative";
    two.players = Players::COOPERATIVE;
    two.playing[0] = {};
  }
  return {one, two};
}

// "--simulate FILE" of the program: what it printed, or "" when it did not end well in time.
std::string simulate(const std::string& program, const fs::path& replay, const fs::path& output) {
  Child run;
  if (!run.start(std::string(STRUMDECK_BINARY_DIR) + "/" + program, {"--simulate", replay.string()},
                 {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"}, output.parent_path().string(),
                 output.string()) ||
      run.wait_exit(SIMULATE_TIMEOUT_MS) != 0)
    return "";
  return file_text(output);
}

// One lane per program, side by side, each on a thread of its own from start to end (children
// die with the thread that started them, and the lane's X connection must close before its
// server goes): it records its runs and simulates their replays; once both have recorded, it
// plays the other's replays with --replay; it ends once both have played them, as the replays'
// song folder is the recording lane's.
class EqualityLanes {
 public:
  bool song_written() const { return song_written_; }
  const std::vector<Recording>& recorded_by(int i) const { return recordings_[i]; }

  void run_both() {
    std::barrier both_recorded(2), both_watched(2);
    auto lane = [&](int i) {
      Lane lane(PROGRAMS[i], {song_.path / SONG_FOLDER}, output_folder(i), LaneSetup{});
      record(lane, i);
      both_recorded.arrive_and_wait();
      watch(lane, recordings_[1 - i], i);
      both_watched.arrive_and_wait();
    };
    std::thread first(lane, 0);
    lane(1);
    first.join();
  }

 private:
  static std::string output_folder(int i) { return std::string(EQUALITY_OUTPUT_DIR) + "/" + PROGRAMS[i]; }

  void record(Lane& lane, int i) {
    if (!lane.launch() || !lane.settle() || !lane.bind_player2_keys()) return;
    const fs::path replays = lane.save_folder() / REPLAY_FOLDER;
    for (const RunSpec& run : runs_recorded_by(i, lane.songs_folder() / SONG_FOLDER)) {
      Recording r;
      r.run = run;
      const size_t before = run_replays(replays).size();
      r.real = lane.play(run);
      lane.finish_run();
      const std::vector<fs::path> after = run_replays(replays);
      if (after.size() == before + 1) r.file = after.back();
      r.read = load_replay_file(r.file.string(), &r.replay);
      for (int program = 0; program < 2; ++program)
        r.simulated[program] =
            simulate(PROGRAMS[program], r.file, output_folder(i) + "/" + run.name + "_simulated_by_" + PROGRAMS[program] + ".txt");
      recordings_[i].push_back(r);
      if (!lane.ready()) return;
    }
  }

  void watch(Lane& lane, std::vector<Recording>& recordings, int i) {
    for (Recording& r : recordings) {
      if (r.file.empty()) continue;
      r.watched = lane.watch_replay(r.file, r.run.players);
      r.watched_output = file_text(output_folder(i) + "/program_output.txt");
      lane.finish_run();
    }
  }

  TempFolder song_;
  bool song_written_ = write_short_song((song_.path / SONG_FOLDER).string(), SONG_NOTES);
  std::vector<Recording> recordings_[2];
};

// The simulated figures of each player in play against the recorded ones, one by one.
void expect_recorded_figures(const std::string& simulated, const Replay& replay, int players) {
  EXPECT_EQ(line_value(simulated, "end"), "completed");
  EXPECT_EQ(line_value(simulated, "recorded"), "match");
  for (int p = 0; p < players; ++p) {
    SCOPED_TRACE("player " + std::to_string(p + 1));
    const std::string player = "player" + std::to_string(p + 1);
    const ReplayPlayerResult& recorded = replay.results.players[p];
    EXPECT_EQ(line_value(simulated, player + " score"), std::to_string(recorded.score));
    EXPECT_EQ(line_value(simulated, player + " notes").rfind(std::to_string(recorded.notes_hit) + "/", 0), 0u);
    EXPECT_EQ(line_value(simulated, player + " longest_streak"), std::to_string(recorded.longest_streak));
    EXPECT_EQ(line_value(simulated, player + " multiplier"), std::to_string(replay.multiplier[p]));
    EXPECT_EQ(line_value(simulated, player + " stars"), std::to_string(recorded.stars));
    EXPECT_EQ(line_value(simulated, player + " meter"), joined(replay.meter_trace[p]));
  }
}

// What the real run's results screen showed, and what the replay's shows, figure by figure.
void expect_same_screen(const RunResult& real, const RunResult& watched, int players) {
  for (int p = 0; p < players; ++p) {
    SCOPED_TRACE("player " + std::to_string(p + 1));
    EXPECT_EQ(watched.score[p], real.score[p]);
    EXPECT_EQ(watched.accuracy[p], real.accuracy[p]);
    EXPECT_EQ(watched.longest[p], real.longest[p]);
    EXPECT_EQ(watched.stars[p], real.stars[p]);
  }
  EXPECT_EQ(watched.failed_title, real.failed_title);
  EXPECT_EQ(watched.winner, real.winner);
  EXPECT_EQ(watched.full_score, real.full_score);
}

TEST(ReplayEquality, RealRunsReplayToTheirRecordedFiguresInBothPrograms) {
  ASSERT_TRUE(init_x_threads());
  EqualityLanes lanes;
  ASSERT_TRUE(lanes.song_written()) << "oggenc (vorbis-tools) is needed";
  lanes.run_both();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(lanes.recorded_by(i).size(), 2u) << PROGRAMS[i] << ": its runs did not all come back to the menu";
    for (const Recording& r : lanes.recorded_by(i)) {
      SCOPED_TRACE(std::string(PROGRAMS[i]) + " recorded " + r.run.name);
      const int players = r.run.players == Players::ONE ? 1 : 2;
      const Replay& replay = r.replay;
      ASSERT_TRUE(r.real.finished);
      ASSERT_EQ(r.read, ReplayRead::READ) << "the run's replay: " << r.file;
      EXPECT_EQ(replay.header.version, REPLAY_VERSION);
      EXPECT_GT(replay.results.players[0].notes_hit, 0) << "the keys reached the game";
      for (int p = 0; p < players; ++p) {
        EXPECT_EQ(replay.results.players[p].score, r.real.score[p]) << "the file against the real results screen";
        EXPECT_EQ(replay.results.players[p].stars, r.real.stars[p]);
        EXPECT_EQ(replay.meter_trace[p].size(), replay_trace_length(replay.header.frame_count));
      }
      if (players == 1) EXPECT_EQ(replay.multiplier[0], r.real.end_multiplier) << "read after the last note";

      expect_recorded_figures(r.simulated[i], replay, players);
      EXPECT_EQ(line_value(r.simulated[i], "player1 accuracy"), std::to_string(r.real.accuracy[0]));
      EXPECT_EQ(r.simulated[1 - i], r.simulated[i]) << "the other program's virtual clock";

      ASSERT_TRUE(r.watched.finished) << PROGRAMS[1 - i] << " did not play the replay to its results";
      expect_same_screen(r.real, r.watched, players);
      EXPECT_EQ(line_value(r.watched_output, "recorded"), "match") << r.watched_output;
    }
  }
}

}  // namespace
