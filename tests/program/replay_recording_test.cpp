// The play loop's replay recording: each run's file in replays/, readable, the newest 20 kept,
// and the hall of fame's runs kept apart from them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "library/replay_file.h"
#include "program/replay_playback.h"
#include "program/replay_recording.h"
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

}  // namespace
