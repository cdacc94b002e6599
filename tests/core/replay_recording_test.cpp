// The play loop's replay recording: each run's file in replays/, readable, the newest 20 kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/replay_recording.h"
#include "library/replay_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> replay_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(REPLAY_FOLDER)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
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

}  // namespace
