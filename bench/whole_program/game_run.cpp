// Starting a real program on its own Xvfb, reading its screens, /proc figures and counters.
#include "bench/whole_program/game_run.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/player/song_clock.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A file that is missing or can't be opened gives an empty string, which startup() takes as "not
// written yet".
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Must read the same clock as the preloaded probe, because startup() subtracts this process's time
// from the times the probe writes.
long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

// Always returns false, so a caller can record the error and leave in one statement; a later
// failure replaces the earlier text.
bool GameRun::fail(const std::string& what) {
  error_ = fs::path(options_.program).filename().string() + ": " + what + " (output in " + options_.artefacts + ")";
  std::fprintf(stderr, "%s\n", error_.c_str());
  return false;
}

bool GameRun::start() {
  std::error_code ignored;
  fs::create_directories(options_.artefacts, ignored);
  // create_directories returns true only when it made something, so a folder left from an earlier
  // start also ends here.
  if (work_.path.empty() || !fs::create_directories(work_.path / "run") ||
      !fs::create_directories(songs_folder()))
    return fail("no working folder");
  for (const fs::path& song : options_.songs) {
    std::error_code error;
    // The target is made absolute because a relative one would be resolved from the songs folder,
    // not from the current directory. Two songs with the same last path component clash and fail.
    fs::create_directory_symlink(fs::absolute(song), songs_folder() / song.filename(), error);
    if (error) return fail("cannot link " + song.string());
  }
  if (!xvfb_.start(options_.artefacts + "/xvfb.txt", options_.screen)) return fail("no Xvfb");
  // The disk driver writes one buffer per delay: a buffer's length in whole ms keeps it at real
  // time (a little fast).
  const AudioDevice device = device_for(options_.training_device);
  // Integer division rounds down: 1024 frames at 44100 Hz would be 23.2 ms and give 23.
  const int delay_ms = device.buffer_frames * 1000 / device.rate;
  std::vector<std::string> env = {"DISPLAY=" + xvfb_.name(),
                                  "SDL_VIDEODRIVER=x11",
                                  "SDL_AUDIODRIVER=disk",
                                  "SDL_DISKAUDIOFILE=" + audio_file(),
                                  "SDL_DISKAUDIODELAY=" + std::to_string(delay_ms),
                                  "HOME=" + work_.folder(),
                                  "PATH=/usr/bin:/bin",
                                  "STRUMDECK_COUNTERS_FILE=" + work_.file("counters.txt"),
                                  "ASAN_OPTIONS=" + options_.asan_options};
  if (!options_.lsan_options.empty()) env.push_back("LSAN_OPTIONS=" + options_.lsan_options);
  env.insert(env.end(), options_.extra_env.begin(), options_.extra_env.end());
  if (!options_.first_present_probe.empty()) {
    // Both variables go together: the probe writes nothing unless the second names its file.
    env.push_back("LD_PRELOAD=" + options_.first_present_probe);
    env.push_back("STRUMDECK_FIRST_PRESENT_FILE=" + work_.file("first_present.txt"));
  }
  // Taken before the launch, so that both start-up figures include fork, exec and dynamic linking.
  started_ns_ = monotonic_ns();
  std::vector<std::string> args = options_.args;
  args.push_back(songs_folder().string() + "/");
  if (!game_.start(options_.program, args, env, (work_.path / "run").string(), output_file()))
    return fail("cannot start the program");
  if (!x_.open(xvfb_.name())) return fail("no X connection or no XTest");
  if (!x_.find_window(30000)) return fail("no window titled \"Strumdeck PC\"");
  x_.read_picture_at(options_.picture);
  return true;
}

// Polls the probe's file every 10 ms. The file is read before the deadline and the process are
// checked, so at least one read is made even with a timeout of 0.
GameRun::Startup GameRun::startup(int timeout_ms) {
  Startup times;
  if (options_.first_present_probe.empty()) return times;
  for (const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);; sleep_ms(10)) {
    std::istringstream lines(read_text(work_.file("first_present.txt")));
    long long loaded = 0, presented = 0;
    // Both numbers must parse; a file that exists but is still empty counts as no frame yet.
    if (lines >> loaded >> presented) {
      times.loaded_ms = static_cast<double>(loaded - started_ns_) / 1e6;
      times.presented_ms = static_cast<double>(presented - started_ns_) / 1e6;
      return times;
    }
    if (Clock::now() > end || !game_.running()) return times;
  }
}

// Each capture stays in last_, so after a success last_screen() and keep() refer to the very
// screen that satisfied probe.
bool GameRun::wait_for(const Probe& probe, const std::string& what, int timeout_ms) {
  for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);;) {
    last_ = x_.capture();
    if (!last_.empty() && probe(last_)) return true;
    if (Clock::now() > end || !game_.running()) break;
    sleep_ms(100);
  }
  last_.save_ppm(options_.artefacts + "/" + what + ".ppm");
  return fail("no " + what + " screen" + (game_.running() ? "" : " (the program ended)"));
}

bool GameRun::press(unsigned long keysym, const Probe& probe, const std::string& what) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    x_.tap(keysym);
    for (auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end; sleep_ms(100)) {
      last_ = x_.capture();
      if (!last_.empty() && probe(last_)) return true;
    }
  }
  // Both taps went unanswered: the 1 ms wait makes a last capture and, if that misses too, saves
  // the screen and sets the error.
  return wait_for(probe, what, 1);
}

CpuTicks GameRun::cpu() const { return process_cpu_ticks(game_.pid()); }

long GameRun::status_kb(const char* field) const {
  std::ifstream in("/proc/" + std::to_string(game_.pid()) + "/status");
  const std::string key = std::string(field) + ":";
  // The key must start the line, and its colon keeps a longer field name from matching. From
  // "VmHWM:   5120 kB" stol skips the blanks and stops at the unit, giving 5120.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// Walks smaps, where a header line for each mapping is followed by its "Name: value" lines. Rss
// counts shared pages in full, so this is not the program's private share.
long GameRun::mapped_rss_kb(const std::vector<std::string>& file_parts) const {
  std::ifstream in("/proc/" + std::to_string(game_.pid()) + "/smaps");
  long kb = 0;
  bool counted = false;  // the mapping whose lines follow is one of the files asked for
  for (std::string line; std::getline(in, line);) {
    const std::string first = line.substr(0, line.find(' '));
    // A first word such as "7f10a000-7f10c000" opens a mapping, while "Rss:" has a colon and
    // belongs to the current one.
    if (first.find('-') != std::string::npos && first.find(':') == std::string::npos) {  // "start-end perms ..."
      // One match is enough, so a mapping that fits several parts is added once.
      counted = std::any_of(file_parts.begin(), file_parts.end(),
                            [&line](const std::string& part) { return line.find(part) != std::string::npos; });
    } else if (counted && line.rfind("Rss:", 0) == 0) {
      kb += std::stol(line.substr(4));
    }
  }
  return kb;
}

int GameRun::stop(int timeout_ms) {
  // The check matters because kill() with 0 signals the caller's own process group and with -1
  // every process it may signal.
  if (game_.pid() > 0) kill(game_.pid(), SIGTERM);
  const int status = game_.wait_exit(timeout_ms);
  x_.close();
  return status;
}

// Meaningful only after stop(), since the program writes this file as it ends.
PlayCounters GameRun::counters() const { return read_play_counters(work_.file("counters.txt")); }
