// The play loop's replay recording: each run's file in replays/, readable, the newest 20 kept,
// the hall of fame's runs kept apart from them; the meter traced and the chart's phrase seed
// kept, and a run played back checked against the recorded figures and paced by its music.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "chart/chart.h"
#include "library/replay_file.h"
#include "program/play_simulation.h"
#include "program/replay_playback.h"
#include "program/replay_recording.h"
#include "tests/player/short_songs.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> replay_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(REPLAY_FOLDER)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// One run of frames frames (its length tells the runs apart) through the recording.
void record_run(int32_t frames) {
  begin_replay_recording();
  FrameInput input;
  input.players[0] = {true, INPUT_KEYBOARD, 0x21, 0x21, 0};
  for (int32_t frame = 0; frame < frames; ++frame) record_replay_frame(20 * frame, input);
  finish_replay_recording();
}

size_t frames_in(const std::string& path) {
  Replay replay;
  return load_replay_file(path, &replay) == ReplayRead::READ ? replay.frames.size() : 0;
}

TEST(ReplayRecording, EachRunIsWrittenAndTheNewestTwentyKept) {
  TempFolder temp;
  const fs::path before = fs::current_path();
  ASSERT_EQ(chdir(temp.path.c_str()), 0);
  session.online = 0;
  for (int32_t run = 0; run < REPLAYS_KEPT + 3; ++run) {
    begin_replay_recording();
    FrameInput input;
    input.players[0] = {true, INPUT_KEYBOARD, 0x21, 0x21, 0};
    for (int32_t frame = 0; frame <= run; ++frame) record_replay_frame(20 * frame, input);
    finish_replay_recording();
  }
  const std::vector<fs::path> files = replay_files();
  ASSERT_EQ(files.size(), static_cast<size_t>(REPLAYS_KEPT));
  // The oldest three went: the files left hold runs 3 to 22, in the order of their names.
  for (size_t i = 0; i < files.size(); ++i) {
    Replay replay;
    ASSERT_EQ(load_replay_file(files[i].string(), &replay), ReplayRead::READ);
    EXPECT_EQ(replay.frames.size(), i + 4) << files[i];
    EXPECT_EQ(replay.frames.back().controls[0].held, 0x21u);
  }
  // Online, nothing is recorded.
  session.online = 1;
  begin_replay_recording();
  record_replay_frame(0, FrameInput{});
  finish_replay_recording();
  session.online = 0;
  EXPECT_EQ(replay_files().size(), static_cast<size_t>(REPLAYS_KEPT));
  fs::current_path(before);
}

TEST(ReplayRecording, HallOfFameRunsOutliveThePruningAndMoveDownWithTheirPlaces) {
  TempFolder temp;
  const fs::path before = fs::current_path();
  ASSERT_EQ(chdir(temp.path.c_str()), 0);
  session.online = 0;
  const HallReplayPlace first{7, 3, 5, 0};
  record_run(1);
  keep_hall_of_fame_replay(*last_run(), first);
  // The same song's other difficulty and stars are other hall-of-fame lists.
  keep_hall_of_fame_replay(*last_run(), {7, 2, 5, 0});
  keep_hall_of_fame_replay(*last_run(), {7, 3, 4, 0});
  for (int32_t run = 0; run < REPLAYS_KEPT + 5; ++run) record_run(10 + run);
  EXPECT_EQ(frames_in(hall_of_fame_replay_path(first)), 1u) << "pruned with the runs";
  EXPECT_EQ(replay_files().size(), static_cast<size_t>(REPLAYS_KEPT) + 3);

  // Better runs take place 0 twice; then one takes place 1. Each place holds its run, and
  // the run pushed off the last place is gone.
  record_run(2);
  keep_hall_of_fame_replay(*last_run(), first);
  record_run(3);
  keep_hall_of_fame_replay(*last_run(), first);
  record_run(4);
  keep_hall_of_fame_replay(*last_run(), {7, 3, 5, 1});
  const size_t expected[] = {3, 4, 2};
  for (int32_t place = 0; place < 3; ++place)
    EXPECT_EQ(frames_in(hall_of_fame_replay_path({7, 3, 5, place})), expected[place]) << "place " << place;
  EXPECT_EQ(frames_in(hall_of_fame_replay_path({7, 2, 5, 0})), 1u);
  EXPECT_EQ(frames_in(hall_of_fame_replay_path({7, 3, 4, 0})), 1u);
  EXPECT_EQ(replay_files().size(), static_cast<size_t>(REPLAYS_KEPT) + 5);
  fs::current_path(before);
}

// A folder to record in, as the current one, for the test's length.
class InFolder {
 public:
  InFolder() : before_(fs::current_path()) { fs::current_path(temp_.path); }
  ~InFolder() { fs::current_path(before_); }

 private:
  TempFolder temp_;
  fs::path before_;
};

// The rock meter before frames 0, 100 and 200 of 250, and the multipliers at the end.
TEST(ReplayRecording, TracesTheMeterAndKeepsTheMultipliers) {
  InFolder folder;
  session.online = 0;
  begin_replay_recording();
  for (int32_t frame = 0; frame < 250; ++frame) {
    players[0].rock_meter = 64 + frame;
    players[1].rock_meter = 64 - frame / 10;
    record_replay_frame(20 * frame, FrameInput{});
  }
  players[0].multiplier = 3;
  players[1].multiplier = 1;
  finish_replay_recording();
  Replay read;
  ASSERT_EQ(load_replay_file(replay_files().back().string(), &read), ReplayRead::READ);
  EXPECT_EQ(read.meter_trace[0], (std::vector<int32_t>{64, 164, 264}));
  EXPECT_EQ(read.meter_trace[1], (std::vector<int32_t>{64, 54, 44}));
  EXPECT_EQ(read.multiplier[0], 3);
  EXPECT_EQ(read.multiplier[1], 1);
}

// The chart's bonus phrases come from one generator for the whole program run: a run keeps
// where it stood before its chart, and played back puts it there again, whatever songs came
// between. A version-1 replay does not know it and leaves it.
TEST(ReplayRecording, TheChartsPhraseSeedIsKeptAndPutBack) {
  InFolder folder;
  session.online = 0;
  phrase_seed = 4321;
  seed_replay_chart();
  next_phrase_random();  // the chart's draws
  record_run(3);
  Replay run = *last_run();
  EXPECT_EQ(run.header.phrase_seed, 4321);
  for (const auto& [version, seed] : {std::pair{REPLAY_VERSION, 4321}, std::pair{uint16_t{1}, 999}}) {
    run.header.version = version;
    phrase_seed = 999;
    start_replay_playback(run);
    seed_replay_chart();
    EXPECT_EQ(phrase_seed.load(), seed) << "version " << version;
    end_replay_playback();
  }
}

// On the virtual clock too, a replay builds its chart from its own seed: the generator ends where
// that chart's draws take it, wherever it stood before.
TEST(ReplayRecording, SimulatedReplaysBuildTheirChartFromTheirSeed) {
  TempFolder temp;
  ASSERT_TRUE(write_short_song((temp.path / "song").string())) << "oggenc (vorbis-tools) is needed";
  Replay replay;
  replay.header = new_replay_header();
  std::snprintf(replay.header.folder, sizeof replay.header.folder, "%s/", (temp.path / "song").c_str());
  replay.header.difficulty = DIFFICULTY_EXPERT;
  int32_t after[2][2];
  for (int32_t seed : {0, 1}) {
    replay.header.phrase_seed = seed == 0 ? 4321 : 1234;
    for (int32_t before : {0, 1}) {
      phrase_seed = before == 0 ? 7 : 60000;
      ASSERT_EQ(simulate_replay(replay).end, SimulationEnd::COMPLETED);
      after[seed][before] = phrase_seed.load();
    }
  }
  EXPECT_EQ(after[0][0], after[0][1]);
  EXPECT_EQ(after[1][0], after[1][1]);
  EXPECT_NE(after[0][0], after[1][0]);
}

// A run played back prints one line: the recorded figures matched, or what differed.
TEST(ReplayRecording, PlaybackSaysWhetherTheFiguresMatchTheRecordedOnes) {
  InFolder folder;
  session.online = 0;
  session.two_players = 0;
  auto play = [](int32_t score, int32_t meter_at_100) {
    begin_replay_recording();
    for (int32_t frame = 0; frame < 150; ++frame) {
      players[0].rock_meter = frame < 100 ? 64 : meter_at_100;
      record_replay_frame(20 * frame, FrameInput{});
    }
    players[0].score = score;
    finish_replay_recording();
  };
  play(500, 70);
  const Replay recorded = *last_run();
  const size_t files = replay_files().size();
  const struct {
    int32_t score, meter;
    const char* line;
  } cases[] = {
      {500, 70, "recorded match\n"},
      {510, 70, "recorded differ player1 score 510 (recorded 500)\n"},
      {500, 60, "recorded differ player1 meter at frame 100 60 (recorded 70)\n"},
  };
  for (const auto& c : cases) {
    start_replay_playback(recorded);
    testing::internal::CaptureStdout();
    play(c.score, c.meter);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    end_replay_playback();
  }
  EXPECT_EQ(replay_files().size(), files) << "a replay played back is not recorded again";
}

// The frames a play frame takes, by the live song time against the recorded ones: one when in
// step, none while the replay is ahead of the music, and the ones far behind it as well.
TEST(ReplayPlayback, TakesItsFramesByTheMusic) {
  const struct {
    const char* what;
    std::vector<int32_t> frames;  // the song times of the frames still to play
    int64_t live_ms;
    int32_t due;
  } cases[] = {
      {"in step", {1000, 1020, 1040}, 1000, 1},
      {"the music a frame ahead", {1000, 1020, 1040}, 1020, 1},
      {"the music two frames ahead: still one", {1000, 1020, 1040, 1060}, 1040, 1},
      {"the music far ahead", {1000, 1020, 1040, 1060, 1080}, 1080, 3},
      {"a run that lost ticks, played on time", {1000, 1060, 1120}, 1020, 1},
      {"the replay a frame ahead", {1020, 1040}, 1000, 1},
      {"the replay two frames ahead: it waits", {1040, 1060}, 1000, 0},
      {"paused frames at one song time", {1500, 1500, 1500}, 1500, 1},
      {"every frame behind the music's end", {9000, 9020, 9040}, 9500, 3},
      {"no frame left", {}, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Replay replay;
    for (int32_t ms : c.frames) replay.frames.push_back(ReplayFrame{ms, 0, {}, {}});
    start_replay_playback(replay);
    EXPECT_EQ(replay_frames_due(c.live_ms), c.due);
    end_replay_playback();
  }
  EXPECT_EQ(replay_frames_due(0), 0) << "no replay playing";
}

}  // namespace
