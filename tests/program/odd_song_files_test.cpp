// Both programs with a named pipe, a folder or a link to /dev/zero in place of each file they
// read from a songs folder or the bitmaps folder: each gets past the file with its message, and
// SIGTERM at that point ends the program within 2 s.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "assets/builtin_assets.h"
#include "tests/chart/midi_writer.h"
#include "tests/support/odd_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int END_LIMIT_MS = 2000;
constexpr int POINT_TIMEOUT_MS = 40000;  // the title alone runs 281 frames

// Where the odd file stands, and how the run knows the game has got past it.
enum class Point { BITMAPS, SCAN, LONG_SCAN, CHART, TRACKS, THIRD_TRACK };

struct PointCase {
  Point point;
  const char* name;
  const char* awaited;  // a line of the program's output; null: the counters file of a song's end
};

const PointCase POINTS[] = {
    {Point::BITMAPS, "background and neck bitmaps", "n_sticks 0"},
    // The scan lists the pack's song (its title.txt odd) and leaves out the loose song (its
    // song.ini odd); the preview of the first song then finds no track.
    {Point::SCAN, "song.ini and title.txt", "Track #1: open fail"},
    // 300 folders, one with its song.ini odd: the scan says what it leaves out as it begins,
    // and then takes 20 ms a folder, which SIGTERM cuts short.
    {Point::LONG_SCAN, "song.ini in a long scan", "Only 256 folders of"},
    {Point::CHART, "notes.mid", "--play: cannot read"},
    {Point::TRACKS, "guitar.ogg and song.ogg", "Track #1: open fail"},
    {Point::THIRD_TRACK, "rhythm.ogg", nullptr},
};

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put_file(const fs::path& path, const void* bytes, size_t size) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(write_bytes(path.string(), bytes, size)) << path;
}

void put_odd(const fs::path& path, OddFile kind) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(make_odd_file(path.string(), kind)) << path;
}

// A song folder with song.ini and a chart of a few EXPERT notes.
void put_song(const fs::path& folder) {
  const std::string ini = "name=Song\nartist=Band\n";
  put_file(folder / "song.ini", ini.data(), ini.size());
  MidiEvents lead;
  for (uint32_t k = 0; k < 4; ++k) put_note(lead, 1000 + 500 * k, 96, 100);  // EXPERT, the chart --play loads
  const Bytes chart = midi_file(500, {lead});
  put_file(folder / "notes.mid", chart.data(), chart.size());
}

struct RunResult {
  std::string failure;  // empty when all went as it should
  std::string output;
};

// One program started in a folder of its own (the program's own folder, through a link, so
// its bitmaps folder is there too), SIGTERM once the point is passed, and its end.
RunResult run_point(const PointCase& c, OddFile kind, const std::string& program) {
  RunResult result;
  TempFolder work;
  const fs::path songs = work.path / "songs";
  const fs::path run = work.path / "run";
  fs::create_directories(run);
  fs::create_directories(songs);
  std::vector<std::string> args = {songs.string() + "/", "-normal"};
  switch (c.point) {
    case Point::BITMAPS:
      for (const char* name : {"background.bmp", "neck0.bmp", "neck.bmp"}) put_odd(work.path / "bitmaps" / name, kind);
      break;
    case Point::SCAN:
      put_song(songs / "loose");
      fs::remove(songs / "loose" / "song.ini");
      put_odd(songs / "loose" / "song.ini", kind);
      put_song(songs / "pack_odd" / "one");
      put_odd(songs / "pack_odd" / "title.txt", kind);
      break;
    case Point::LONG_SCAN:
      for (int k = 0; k < 300; ++k) {
        const fs::path folder = songs / ("song" + std::to_string(k));
        const std::string ini = "name=Song\n";
        if (k == 7) put_odd(folder / "song.ini", kind);
        else put_file(folder / "song.ini", ini.data(), ini.size());
      }
      break;
    case Point::CHART:
      put_song(songs / "chart");
      fs::remove(songs / "chart" / "notes.mid");
      put_odd(songs / "chart" / "notes.mid", kind);
      args.insert(args.end(), {"--play", (songs / "chart").string() + "/"});
      break;
    case Point::TRACKS:
      put_song(songs / "tracks");
      put_odd(songs / "tracks" / "guitar.ogg", kind);
      put_odd(songs / "tracks" / "song.ogg", kind);
      args.insert(args.end(), {"--play", (songs / "tracks").string() + "/"});
      break;
    case Point::THIRD_TRACK:
      put_song(songs / "third");
      put_file(songs / "third" / "guitar.ogg", silent_track_ogg, SILENT_TRACK_SIZE);
      put_file(songs / "third" / "song.ogg", silent_track_ogg, SILENT_TRACK_SIZE);
      put_odd(songs / "third" / "rhythm.ogg", kind);
      args.insert(args.end(), {"--play", (songs / "third").string() + "/"});
      break;
  }
  const fs::path linked = work.path / program;
  fs::create_symlink(fs::path(STRUMDECK_BINARY_DIR) / program, linked);

  Xvfb display;
  if (!display.start(work.file("xvfb.log"))) return {"Xvfb did not start", ""};
  const std::string counters = work.file("counters.txt");
  const std::vector<std::string> env = {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11",
                                        "SDL_AUDIODRIVER=dummy", "HOME=" + run.string(),
                                        "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0",
                                        "STRUMDECK_COUNTERS_FILE=" + counters};
  const std::string output = work.file("output.txt");
  Child game;
  if (!game.start(linked.string(), args, env, run.string(), output)) return {"cannot start " + program, ""};

  XSide keys;
  bool keys_ready = false;
  Clock::time_point next_tap = Clock::now();
  auto passed = [&] {
    if (!c.awaited) return fs::exists(counters);
    return file_text(output).find(c.awaited) != std::string::npos;
  };
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(POINT_TIMEOUT_MS);
  while (!passed()) {
    if (Clock::now() > deadline) {
      result.failure = "the point was not passed";
      break;
    }
    if ((c.point == Point::SCAN || c.point == Point::LONG_SCAN) && Clock::now() > next_tap) {
      // "Single Player" in the main menu, pressed until the scan shows.
      if (!keys_ready) keys_ready = keys.open(display.name()) && keys.find_window(20000);
      if (keys_ready) keys.tap(XK_Return);
      next_tap = Clock::now() + std::chrono::milliseconds(900);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  keys.close();
  kill(game.pid(), SIGTERM);
  const Clock::time_point sent = Clock::now();
  const int status = game.wait_exit(END_LIMIT_MS + 1000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
  result.output = file_text(output);
  if (result.failure.empty() && status != 0)
    result.failure = "no clean end within " + std::to_string(END_LIMIT_MS + 1000) + " ms of SIGTERM";
  else if (result.failure.empty() && took > END_LIMIT_MS)
    result.failure = "ended " + std::to_string(took) + " ms after SIGTERM";
  return result;
}

TEST(OddSongFiles, EachProgramGetsPastTheFileAndEndsOnSigtermWithinTwoSeconds) {
  ASSERT_TRUE(init_x_threads());
  ignore_x_errors();
  const char* programs[] = {"strumdeck-gl", "strumdeck-d3d"};
  // One batch per point, its three kinds of file at once; the programs take turns.
  for (size_t p = 0; p < std::size(POINTS); ++p) {
    const PointCase& c = POINTS[p];
    RunResult results[std::size(ODD_FILES)];
    std::vector<std::thread> runs;
    for (size_t k = 0; k < std::size(ODD_FILES); ++k)
      runs.emplace_back([&, k] { results[k] = run_point(c, ODD_FILES[k], programs[(p + k) % 2]); });
    for (std::thread& t : runs) t.join();
    for (size_t k = 0; k < std::size(ODD_FILES); ++k) {
      SCOPED_TRACE(std::string(c.name) + ", " + odd_file_name(ODD_FILES[k]) + ", " + programs[(p + k) % 2]);
      const RunResult& r = results[k];
      EXPECT_EQ(r.failure, "") << r.output;
      EXPECT_NE(r.output.find("End Of Program"), std::string::npos) << r.output;
      if (c.point == Point::CHART) {
        EXPECT_NE(r.output.find("MIDI: open fail"), std::string::npos) << r.output;
      }
      if (c.point == Point::THIRD_TRACK) {
        EXPECT_EQ(r.output.find("Track #3"), std::string::npos) << r.output;
      }
    }
  }
}

}  // namespace
