// The game's song position from the disk audio file's growth and its resync rule.
#include "tests/player/song_clock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int BYTES_PER_FRAME = 4;  // 16-bit stereo
constexpr double RESYNC_MS = 2000;  // the game's resync period
constexpr double TICK_MS = 20;      // its frame tick

}  // namespace

AudioDevice device_for(bool training, bool slow_audio) {
  const int frames = slow_audio ? 4096 : 2048;
  return training ? AudioDevice{33075, frames / 2} : AudioDevice{44100, frames};
}

void ResyncRule::grown(long frames, double wall_ms) {
  const double played_ms = std::max<long>(0, frames - device_.buffer_frames) * 1000.0 / device_.rate;
  const long block = static_cast<long>(played_ms / RESYNC_MS);
  if (block == block_) return;
  // First seen (normally as the leading silence alone): the count itself, as the ticks carry it.
  const bool first = block_ < 0;
  block_ = block;
  set_ms_ = first ? played_ms : block * RESYNC_MS + std::floor((played_ms - block * RESYNC_MS) / TICK_MS) * TICK_MS;
  set_wall_ms_ = wall_ms;
}

double ResyncRule::at(double wall_ms) const {
  if (block_ < 0) return -1;
  return std::min(set_ms_ + (wall_ms - set_wall_ms_), (block_ + 1) * RESYNC_MS - TICK_MS);
}

void SongClock::restart() {
  size_ = -1;
  rule_ = ResyncRule(device_);
  onset_frame_ = -1;
  struct stat st;
  if (!monitor_) std::remove(file_.c_str());
  else scanned_ = stat(file_.c_str(), &st) == 0 ? st.st_size / BYTES_PER_FRAME * BYTES_PER_FRAME : 0;
  last_loud_frame_ = static_cast<long>(scanned_ / BYTES_PER_FRAME);  // the quiet is counted from here
}

long SongClock::device_frames(off_t size, double now) {
  if (!monitor_) return static_cast<long>(size / BYTES_PER_FRAME);
  if (size > scanned_) {
    if (FILE* f = std::fopen(file_.c_str(), "rb")) {
      int16_t frame[2];
      if (std::fseek(f, scanned_, SEEK_SET) == 0) {
        while (scanned_ + BYTES_PER_FRAME <= size && std::fread(frame, 2, 2, f) == 2) {
          if (std::max(std::abs(frame[0]), std::abs(frame[1])) > MonitorFollowing::ONSET_LEVEL) {
            const long at = static_cast<long>(scanned_ / BYTES_PER_FRAME);
            if (onset_frame_ < 0 && at - last_loud_frame_ >= following_.quiet_frames) onset_frame_ = at;
            last_loud_frame_ = at;
            grown_ms_ = now;
          }
          scanned_ += BYTES_PER_FRAME;
        }
      }
      std::fclose(f);
    }
  }
  if (onset_frame_ < 0) return -1;
  // As the disk file counts them: the device's first buffer of silence, then the played frames.
  return size / BYTES_PER_FRAME - onset_frame_ + following_.lead_in_frames + device_.buffer_frames;
}

double SongClock::wall_ms() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - epoch_).count();
}

double SongClock::now_ms() {
  struct stat st;
  if (stat(file_.c_str(), &st) != 0) return -1;
  const double now = wall_ms();
  if (st.st_size != size_) {
    const long frames = device_frames(st.st_size, now);
    if (frames < 0) return -1;
    size_ = st.st_size;
    if (!monitor_) grown_ms_ = now;
    rule_.grown(frames, now);
  }
  return rule_.at(now);
}

double SongClock::idle_ms() const {
  return size_ < 0 ? 0 : wall_ms() - grown_ms_;
}
