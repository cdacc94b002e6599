// One real program on a display of its own with SDL's disk audio driver, as the whole-program
// measurements and the soak test run it: its songs folder, the screens it shows, its CPU time
// by kind of thread, its memory, its first presented frame and the play counters it writes
// when it ends.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/play_counters.h"
#include "tests/support/temp_folder.h"
#include "tests/support/process_cpu.h"
#include "tests/support/x_session.h"

using Probe = std::function<bool(const Capture&)>;

struct GameOptions {
  std::string program;                        // the executable's path
  std::vector<std::filesystem::path> songs;   // song folders linked into the run's songs folder
  bool training_device = false;               // disk audio paced for Training's 33075 Hz device
  std::string first_present_probe;            // the preload library noting the first frame, or ""
  std::string asan_options = "detect_leaks=0";
  std::string lsan_options;                   // LSAN_OPTIONS, or ""
  std::string artefacts;                      // the program's output and kept screens go here
  std::vector<std::string> extra_env;         // NAME=VALUE added to the program's environment
  std::string screen = "1024x768x24";         // the Xvfb screen
  std::vector<std::string> args;              // before the songs folder, as "-scale", "2"
  Rect picture{0, 0, 0, 0};                   // where the 640 x 480 picture lands, when scaled
};

class GameRun {
 public:
  explicit GameRun(GameOptions options) : options_(std::move(options)) {}
  GameRun(const GameRun&) = delete;

  // Starts Xvfb and the program, then connects to the display; false (with error()) if not.
  bool start();
  // Milliseconds from the start until the program was loaded (just before main) and until its
  // first presented frame; -1 without a preloaded probe or when no frame came within timeout_ms.
  struct Startup {
    double loaded_ms = -1, presented_ms = -1;
  };
  Startup startup(int timeout_ms);
  // Captures until probe holds; a miss keeps the last screen as <what>.ppm in the artefacts.
  bool wait_for(const Probe& probe, const std::string& what, int timeout_ms);
  // A key the screen must answer with probe; pressed once more after 3 s without an answer.
  bool press(unsigned long keysym, const Probe& probe, const std::string& what);
  Capture last_screen() const { return last_; }
  // Keeps the last screen read as <what>.ppm in the artefacts.
  void keep(const std::string& what) const { last_.save_ppm(options_.artefacts + "/" + what + ".ppm"); }
  XSide& x() { return x_; }
  bool running() { return game_.running(); }
  pid_t pid() const { return game_.pid(); }

  CpuTicks cpu() const;
  // A kB field of /proc/<pid>/status ("VmHWM", "VmRSS"), or -1.
  long status_kb(const char* field) const;
  // Resident kB of the mappings of files whose path holds one of file_parts, or 0.
  long mapped_rss_kb(const std::vector<std::string>& file_parts) const;
  // SIGTERM, then the exit status (-1 when it did not end within timeout_ms or died by a signal).
  int stop(int timeout_ms);
  PlayCounters counters() const;

  std::string audio_file() const { return work_.file("audio.raw"); }
  std::filesystem::path songs_folder() const { return work_.path / "songs"; }
  std::string output_file() const { return options_.artefacts + "/output.txt"; }
  const std::string& error() const { return error_; }
  bool fail(const std::string& what);

 private:
  GameOptions options_;
  TempFolder work_;
  Xvfb xvfb_;
  Child game_;
  XSide x_;  // closed before its server
  Capture last_;
  long long started_ns_ = 0;  // CLOCK_MONOTONIC just before the program's fork
  std::string error_;
};
