// One whole song through the program's own path: start-up, the worker, the frame clock, the
// play loop and SDL's disk audio driver, from the release of the worker to the return to menus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "chart/song_worker.h"
#include "core/game_state.h"
#include "core/startup.h"
#include "tests/chart/midi_writer.h"

namespace {

namespace fs = std::filesystem;

bool write_file_bytes(const fs::path& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// A stereo sine tone encoded by oggenc.
bool write_tone(const fs::path& ogg, double hz, double seconds) {
  std::vector<int16_t> pcm;
  for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
    int16_t v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / 44100));
    pcm.push_back(v);
    pcm.push_back(v);
  }
  fs::path raw = ogg.string() + ".raw";
  if (!write_file_bytes(raw, pcm.data(), pcm.size() * 2)) return false;
  std::string command = "oggenc -Q -r -R 44100 -C 2 -B 16 -q 2 -o '" + ogg.string() + "' '" +
                        raw.string() + "'";
  bool ok = std::system(command.c_str()) == 0;
  fs::remove(raw);
  return ok;
}

TEST(OneSong, PlaysFromReleaseToTheEndAndComesBack) {
  fs::path work = fs::temp_directory_path() / ("strumdeck-one-song-" + std::to_string(getpid()));
  fs::create_directories(work / "song");
  ASSERT_EQ(chdir(work.c_str()), 0);
  fs::path device_file = work / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", device_file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "46", 1);

  const char ini[] = "[song]\nname = Test Tone\nartist = Nobody\n";
  ASSERT_TRUE(write_file_bytes(work / "song" / "song.ini", ini, sizeof ini - 1));
  ASSERT_TRUE(write_tone(work / "song" / "guitar.ogg", 440, 2.0));
  ASSERT_TRUE(write_tone(work / "song" / "song.ogg", 220, 2.0));
  MidiEvents notes;
  for (uint32_t i = 0; i < 8; ++i) put_note(notes, 480 * (10 + i), static_cast<uint8_t>(96 + i % 5), 120);
  Bytes midi = midi_file(480, {notes});
  ASSERT_TRUE(write_file_bytes(work / "song" / "notes.mid", midi.data(), midi.size()));

  set_program_folders("./strumdeck-gl");
  launch.realtime_priority = 0;
  start_program();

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
  fs::remove_all(work, error);
}

}  // namespace
