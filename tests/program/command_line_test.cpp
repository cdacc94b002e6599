// The program folder, the songs folder argument and the options matched by prefix.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "library/replay_file.h"
#include "program/replay_playback.h"
#include "program/startup.h"
#include "tests/support/temp_folder.h"

namespace {

struct CommandLineCase {
  std::vector<std::string> args;  // argv[0] first
  std::string program_folder;
  std::string songs_folder;
  int32_t video_flags;
  int32_t realtime_priority;
  int32_t xbox360_layout;
};

// Runs the two startup steps on args as the program's argv. The pointers in argv point into the
// strings of args, which outlive both calls. requested_song is not reset here, so tests that look
// at it clear it themselves.
void run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // Cleared for each run because options add their bits to the flags already there, so one case's
  // flags would show up in the next.
  settings.video_flags = 0;
  launch = LaunchOptions{};
  // The folders come first: they give the default songs folder, which a folder argument then
  // replaces.
  set_program_folders(argv[0]);
  apply_command_line(static_cast<int>(argv.size()), argv.data());
}

// The program folder is argv[0] up to its last separator, which comes out as a slash even after a
// backslash path, and is empty without one. The last folder argument wins and gets a slash unless
// it ends in a separator. Longer words such as "-normality" still match their option, while "-pa"
// is too short for "-pan" and is taken as a folder.
TEST(CommandLine, FoldersAndOptions) {
  const CommandLineCase cases[] = {
      {{"/opt/game/strumdeck-gl"}, "/opt/game/", "/opt/game/songs/", 0, 1, 0},
      {{"strumdeck-gl"}, "", "songs/", 0, 1, 0},
      {{"C:\\games\\strumdeck.exe"}, "C:\\games/", "C:\\games/songs/", 0, 1, 0},
      {{"./sd", "/music/charts"}, "./", "/music/charts/", 0, 1, 0},
      {{"./sd", "/music/charts/"}, "./", "/music/charts/", 0, 1, 0},
      {{"./sd", "d:\\charts\\"}, "./", "d:\\charts\\", 0, 1, 0},
      {{"./sd", "first", "second"}, "./", "second/", 0, 1, 0},
      {{"./sd", "-pan", "-full"}, "./", "./songs/", 3, 1, 0},
      {{"./sd", "-fullscreen", "-normality", "-xbox360pad"}, "./", "./songs/", 2, 0, 1},
      {{"./sd", "-pa"}, "./", "-pa/", 0, 1, 0},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    run(c.args);
    EXPECT_EQ(launch.program_folder, c.program_folder);
    EXPECT_EQ(launch.songs_folder, c.songs_folder);
    EXPECT_EQ(settings.video_flags, c.video_flags);
    EXPECT_EQ(launch.realtime_priority, c.realtime_priority);
    EXPECT_EQ(launch.xbox360_layout, c.xbox360_layout);
  }
}

// Calls apply_command_line directly, since run() would clear the flag set beforehand. The 3 is the
// 1 already there plus the 2 of "-full".
TEST(CommandLine, OptionsOverrideTheSettingsFile) {
  settings.video_flags = 0;
  launch = LaunchOptions{};
  settings.video_flags = 1;  // as a settings file might have said
  const char* args[] = {"./sd", "-full"};
  apply_command_line(2, const_cast<char**>(args));
  EXPECT_EQ(settings.video_flags, 3);
}

TEST(CommandLine, OverlongFoldersAreCutAndKeepTheirSeparator) {
  std::string long_folder(400, 'x');
  run({"./sd", long_folder});
  std::string songs = launch.songs_folder;
  // One byte of the array is left for the terminating null, and the last character kept is the
  // separator, not an x.
  EXPECT_EQ(songs.size(), sizeof launch.songs_folder - 1);
  EXPECT_EQ(songs.back(), '/');

  // A program folder that does not fit is dropped whole, unlike the songs folder, which is cut;
  // the songs folder then becomes relative.
  run({"/" + std::string(300, 'p') + "/strumdeck-gl"});
  EXPECT_STREQ(launch.program_folder, "");
  EXPECT_STREQ(launch.songs_folder, "songs/");
}

// The developer's one-song option and its companions; bad values are reported and ignored,
// and none of them is taken for the songs folder.
TEST(CommandLine, RequestedSong) {
  struct Case {
    std::vector<std::string> args;
    int32_t pending;
    std::string folder;
    // Without options a request is for EXPERT, the lead part and speed 4; "--training" makes the
    // speed 3.
    int32_t difficulty, rhythm_part, speed_quarters;
    std::string printed;
  } cases[] = {
      {{"./sd", "--play", "/s/one"}, 1, "/s/one/", DIFFICULTY_EXPERT, 0, 4, ""},
      {{"./sd", "--difficulty", "3keys", "--rhythm", "--training", "--play", "/s/two/"}, 1,
       "/s/two/", DIFFICULTY_THREE_KEYS, 1, 3, ""},
      {{"./sd", "--play", "/s/x", "--difficulty", "easy"}, 1, "/s/x/", DIFFICULTY_EASY, 0, 4, ""},
      {{"./sd", "--difficulty", "insane", "--play", "/s/x"}, 1, "/s/x/", DIFFICULTY_EXPERT, 0, 4,
       "--difficulty: unknown level \"insane\"\n"},
      {{"./sd", "--play"}, 0, "", DIFFICULTY_EXPERT, 0, 4, "--play: missing value\n"},
      {{"./sd", "--play", std::string(400, 'y')}, 0, "", DIFFICULTY_EXPERT, 0, 4,
       "--play: the song folder name is empty or too long\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    requested_song = RequestedSong{};
    testing::internal::CaptureStdout();
    run(c.args);
    // The whole output is compared, so an empty string means nothing was printed. Fetching it also
    // ends the capture, which must happen before the next case starts another.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(requested_song.pending, c.pending);
    EXPECT_EQ(requested_song.folder, c.folder);
    EXPECT_EQ(requested_song.difficulty, c.difficulty);
    EXPECT_EQ(requested_song.rhythm_part, c.rhythm_part);
    EXPECT_EQ(requested_song.speed_quarters, c.speed_quarters);
    EXPECT_STREQ(launch.songs_folder, "./songs/");
  }
}

// "--replay FILE" requests the replay's song as it was played; a refused file requests nothing.
TEST(CommandLine, ReplayRequestsItsSong) {
  TempFolder temp;
  Replay replay;
  replay.header = new_replay_header();
  std::snprintf(replay.header.folder, sizeof replay.header.folder, "/s/replayed/");
  // These three values differ from the defaults of a request (EXPERT, 0 and 4), so finding them
  // later shows that they came from the file.
  replay.header.difficulty = DIFFICULTY_HARD;
  replay.header.rhythm_part = 1;
  replay.header.speed_quarters = 3;
  // Two frames, of which the test asks for one before ending the playback: the false at the end
  // then comes from the ending, not from running out of frames.
  replay.frames.resize(2);
  const std::string good = (temp.path / "good.sdr").string();
  ASSERT_EQ(write_replay_file(good, replay), 0);
  const std::string bad = (temp.path / "bad.sdr").string();
  std::ofstream(bad) << "not a replay";

  requested_song = RequestedSong{};
  testing::internal::CaptureStdout();
  run({"./sd", "--replay", bad});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), bad + ": replay refused: not a replay of this game's version\n");
  EXPECT_EQ(requested_song.pending, 0);

  // requested_song still stands as the refused file left it, so the pending 1 comes from this run.
  run({"./sd", "--replay", good});
  EXPECT_EQ(requested_song.pending, 1);
  EXPECT_STREQ(requested_song.folder, "/s/replayed/");
  EXPECT_EQ(requested_song.difficulty, DIFFICULTY_HARD);
  EXPECT_EQ(requested_song.rhythm_part, 1);
  EXPECT_EQ(requested_song.speed_quarters, 3);
  int64_t song_ms = -1;
  FrameInput input;
  TimingOffsets offsets{};
  EXPECT_TRUE(next_replay_frame(&song_ms, &input, &offsets)) << "the playback waits for the song";
  end_replay_playback();
  EXPECT_FALSE(next_replay_frame(&song_ms, &input, &offsets));
}

}  // namespace
