// The late player's timing calibration: the route into the screen, clicks heard in the audio
// file, flashes seen on the window, each struck a fixed time late, and the offsets accepted.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <thread>

#include "tests/player/key_pacing.h"
#include "tests/player/player_run.h"
// The key names only (macros); the X connection is the support file's.
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SOUND_OPTIONS_ITEM = 5, CALIBRATION_ROW = 5, EXIT_ROW = 6;
constexpr int CALIBRATION_ACCEPT_ROW = 2;
constexpr int BEATS = 16;                 // clicks, then flashes
constexpr int RATE = 44100;               // of the disk file and of the sink's monitor
constexpr int BYTES_PER_FRAME = 4;        // 16-bit stereo
constexpr int CLICK_LEVEL = 64;           // of a sample's larger channel, full scale 32767
constexpr long QUIET_FRAMES = RATE * 3 / 10;  // a click follows this much quiet; beats are 500 ms apart
constexpr double STRUM_HOLD_MS = 60;
constexpr int PHASE_TIMEOUT_MS = 15000;   // a phase lasts 9 s
constexpr size_t OPTIONS_SIZE = 24, AUDIO_OFFSET_AT = 12, VIDEO_OFFSET_AT = 16;

double wall_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Clicks as they reach an audio file: when it grows, the frames it gained are searched for a
// sound after quiet, and each click is heard as long before now as frames follow it, as the
// game's clock counts the device's frames.
class ClickEar {
 public:
  ClickEar(std::string file, bool from_end) : file_(std::move(file)) {
    struct stat st;
    if (from_end && stat(file_.c_str(), &st) == 0) scanned_ = st.st_size / BYTES_PER_FRAME * BYTES_PER_FRAME;
    last_loud_ = scanned_ / BYTES_PER_FRAME - QUIET_FRAMES;
  }
  // Wall ms at which each new click was heard.
  std::vector<double> listen() {
    std::vector<double> heard;
    struct stat st;
    if (stat(file_.c_str(), &st) != 0 || st.st_size < scanned_ + BYTES_PER_FRAME) return heard;
    const double now = wall_ms();
    const long end_frame = st.st_size / BYTES_PER_FRAME;
    FILE* f = std::fopen(file_.c_str(), "rb");
    if (!f) return heard;
    if (std::fseek(f, scanned_, SEEK_SET) == 0) {
      int16_t frame[2];
      for (long at = scanned_ / BYTES_PER_FRAME; at < end_frame && std::fread(frame, 2, 2, f) == 2; ++at) {
        if (std::max(std::abs(frame[0]), std::abs(frame[1])) <= CLICK_LEVEL) continue;
        if (at - last_loud_ >= QUIET_FRAMES) heard.push_back(now - (end_frame - at) * 1000.0 / RATE);
        last_loud_ = at;
      }
    }
    std::fclose(f);
    scanned_ = static_cast<off_t>(end_frame) * BYTES_PER_FRAME;
    return heard;
  }

 private:
  std::string file_;
  off_t scanned_ = 0;
  long last_loud_ = 0;
};

// Strums (down, then up STRUM_HOLD_MS later) at wall times as they fall due.
class LateStrums {
 public:
  LateStrums(XSide& x, std::ofstream& log) : x_(x), log_(log) {}
  void add(double heard_ms, double late_ms) {
    actions_.push_back({heard_ms + late_ms, true});
    actions_.push_back({heard_ms + late_ms + STRUM_HOLD_MS, false});
    log_ << "heard " << heard_ms << " strum due " << heard_ms + late_ms << "\n";
  }
  void serve() {
    while (!actions_.empty() && wall_ms() >= actions_.front().at_ms) {
      pacing_.send(x_, XK_Return, actions_.front().down);
      if (actions_.front().down) log_ << "strum sent " << wall_ms() << " (due " << actions_.front().at_ms << ")\n";
      actions_.pop_front();
    }
  }
  bool idle() const { return actions_.empty(); }

 private:
  struct Action {
    double at_ms;
    bool down;
  };
  XSide& x_;
  std::ofstream& log_;
  std::deque<Action> actions_;  // in time order: one strum is sent before the next beat
  KeyPacing pacing_;
};

int32_t little_endian_int(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

}  // namespace

CalibrationResult Lane::calibrate(const std::string& name, double late_ms) {
  CalibrationResult r;
  run_dir_ = artefacts_ + "/" + name;
  run_failed_ = false;
  std::error_code error;
  std::filesystem::create_directories(run_dir_, error);
  for (int item = 1; item <= SOUND_OPTIONS_ITEM; ++item)
    if (!press(XK_Down, main_menu(item), "main_menu_item_" + std::to_string(item))) return r;
  if (!press(XK_Return, sound_options(0), "sound_options")) return r;
  for (int row = 1; row <= CALIBRATION_ROW; ++row)
    if (!press(XK_Down, sound_options(row), "sound_options_row_" + std::to_string(row))) return r;

  // The screen opens the device anew: the disk driver's file starts again; the monitor
  // recording goes on, and is heard from its end.
  const std::string file = work_.file(setup_.sound_server ? "monitor.raw" : "audio.raw");
  if (!setup_.sound_server) std::remove(file.c_str());
  ClickEar ear(file, setup_.sound_server);
  std::ofstream log(run_dir_ + "/calibration_timing.txt");
  LateStrums strums(x_, log);
  x_.tap(XK_Return);
  if (!wait_for(calibration_phase, "calibration_audio_phase", 5000)) return r;

  for (const double end = wall_ms() + PHASE_TIMEOUT_MS; (r.clicks < BEATS || !strums.idle()) && wall_ms() < end;) {
    for (double heard : ear.listen()) {
      if (r.clicks++ < BEATS) strums.add(heard, late_ms);
    }
    strums.serve();
    sleep_ms(1);
  }
  if (r.clicks != BEATS) return fail("heard " + std::to_string(r.clicks) + " clicks, expected 16"), r;

  bool lit = false;
  for (const double end = wall_ms() + PHASE_TIMEOUT_MS; (r.flashes < BEATS || !strums.idle()) && wall_ms() < end;) {
    const Capture s = x_.capture(STRIKE_LINE_AREA);
    const double seen = wall_ms();
    const bool now_lit = !s.empty() && strike_line_lit(s);
    if (now_lit && !lit && r.flashes++ < BEATS) {
      strums.add(seen, late_ms);
      if (r.flashes == BEATS / 2) shot(x_.capture(), "calibration_flash");
    }
    lit = now_lit;
    strums.serve();
    sleep_ms(1);
  }
  if (r.flashes != BEATS) return fail("saw " + std::to_string(r.flashes) + " flashes, expected 16"), r;
  log.close();

  if (!wait_for(calibration_result(CALIBRATION_ACCEPT_ROW), "calibration_result", 5000)) return r;
  shot(last_, "calibration_result");
  if (!press(XK_Return, sound_options(CALIBRATION_ROW), "sound_options_after_calibration")) return r;
  const std::vector<uint8_t> options = read_bytes(work_.file("run/strumdeck_options.dat"));
  if (options.size() == OPTIONS_SIZE) {
    r.audio_offset_ms = little_endian_int(options, AUDIO_OFFSET_AT);
    r.video_offset_ms = little_endian_int(options, VIDEO_OFFSET_AT);
  }
  if (!press(XK_Down, sound_options(EXIT_ROW), "sound_options_exit")) return r;
  if (!press(XK_Return, main_menu(SOUND_OPTIONS_ITEM), "main_menu_back")) return r;
  for (int item = SOUND_OPTIONS_ITEM - 1; item >= 0; --item)
    if (!press(XK_Up, main_menu(item), "main_menu_up_" + std::to_string(item))) return r;
  r.finished = true;
  std::printf("%s: %s: %d clicks and %d flashes struck %.0f ms late: audio offset %d ms, video offset %d ms\n",
              program_.c_str(), name.c_str(), r.clicks, r.flashes, late_ms, r.audio_offset_ms, r.video_offset_ms);
  return r;
}
