// One whole song through the program's own path: start-up, the worker, the frame clock, the
// play loop and SDL's disk audio driver, from the release of the worker to the return to menus.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "chart/song_preparation.h"
#include "core/game_state.h"
#include "program/startup.h"
#include "tests/chart/midi_writer.h"
#include "tests/program/worker/worker_harness.h"

namespace {

namespace fs = std::filesystem;

// A song folder with a 2 s tone on each of two tracks and eight EXPERT notes, in the working
// folder, which also receives the disk driver's output.
bool make_song_folder(const fs::path& work) {
  fs::create_directories(work / "song");
  if (chdir(work.c_str()) != 0) return false;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (work / "device.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "46", 1);

  const char ini[] = "[song]\nname = Test Tone\nartist = Nobody\n";
  MidiEvents notes;
  for (uint32_t i = 0; i < 8; ++i) put_note(notes, 480 * (10 + i), static_cast<uint8_t>(96 + i % 5), 120);
  Bytes midi = midi_file(480, {notes});
  return write_bytes(work / "song" / "song.ini", ini, sizeof ini - 1) &&
         encode_tone(work / "song" / "guitar.ogg", {440, 0.25, 2.0}) &&
         encode_tone(work / "song" / "song.ogg", {220, 0.25, 2.0}) &&
         write_bytes(work / "song" / "notes.mid", midi);
}

void start_the_program() {
  set_program_folders("./strumdeck-gl");
  launch.realtime_priority = 0;
  start_program();
}

TEST(OneSong, PlaysFromReleaseToTheEndAndComesBack) {
  TempFolder temp;
  fs::path work = temp.path;
  ASSERT_TRUE(make_song_folder(work));
  fs::path device_file = work / "device.raw";
  start_the_program();

  std::string folder = (work / "song").string() + "/";
  ASSERT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_EXPERT, 4}), 0);
  EXPECT_EQ(players[0].notes_total.load(), 8);
  play_chosen_song();

  EXPECT_EQ(session.play_state.load(), PLAY_STATE_RESULTS);
  EXPECT_EQ(session.song_running.load(), 0);
  // 5 s of lead-in and 2 s of song: the strike line passed row 60 (row r is r x 100 - 5000 ms).
  EXPECT_GE(players[0].chart_row.load(), 60);
  EXPECT_LT(players[0].chart_row.load(), 90);
  // The device played the preroll and the tracks: at least 6.5 s of 16-bit stereo.
  std::error_code error;
  EXPECT_GE(fs::file_size(device_file, error), static_cast<uintmax_t>(6.5 * 44100 * 4));
}

// A quit in the middle of a song (here SIGTERM, as from closing the window) stops the worker,
// the disk reader and the device and ends the process with status 0.
TEST(OneSongDeathTest, QuitInTheMiddleEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder temp;
  fs::path work = temp.path;
  ASSERT_TRUE(make_song_folder(work));
  EXPECT_EXIT(
      {
        start_the_program();
        std::string folder = (work / "song").string() + "/";
        prepare_song({folder.c_str(), 0, DIFFICULTY_EXPERT, 4});
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(6000));
          raise(SIGTERM);
        }).detach();
        play_chosen_song();
        std::fprintf(stderr, "the song ended before the quit\n");
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The device refuses the song's rate on the worker thread: the message, exit status 1, and an
// end that neither waits on the exiting thread nor pulls the semaphores from the main thread.
TEST(OneSongDeathTest, DeviceThatCannotOpenForTheSongEndsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder temp;
  fs::path work = temp.path;
  ASSERT_TRUE(make_song_folder(work));
  EXPECT_EXIT(
      {
        start_the_program();
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        std::string folder = (work / "song").string() + "/";
        prepare_song({folder.c_str(), 0, DIFFICULTY_EXPERT, 4});
        play_chosen_song();
        std::exit(3);
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
