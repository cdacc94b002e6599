// The game's song position from the disk audio file's growth, or the music in a recording, and its
// resync rule.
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

// Training has three quarters of the rate and half the frames, so its buffer is shorter in time
// too: 1024 / 33075 is 30.96 ms, against 46.44 ms for 2048 / 44100.
AudioDevice device_for(bool training, bool slow_audio) {
  const int frames = slow_audio ? 4096 : 2048;
  return training ? AudioDevice{33075, frames / 2} : AudioDevice{44100, frames};
}

void ResyncRule::grown(long frames, double wall_ms) {
  const double played_ms = std::max<long>(0, frames) * 1000.0 / device_.rate;
  const long block = static_cast<long>(played_ms / RESYNC_MS);
  // Growth inside the same block changes nothing: at() runs on by the wall clock from the last
  // resync.
  if (block == block_) return;
  // First seen: the count itself, as the ticks carry it.
  const bool first = block_ < 0;
  block_ = block;
  // At 44100 Hz, 44 buffers of 2048 make 90112 frames or 2043.4 ms: block 1, 43.4 ms in, so the
  // position becomes 2040.
  set_ms_ = first ? played_ms : block * RESYNC_MS + std::floor((played_ms - block * RESYNC_MS) / TICK_MS) * TICK_MS;
  set_wall_ms_ = wall_ms;
}

double ResyncRule::at(double wall_ms) const {
  if (block_ < 0) return -1;
  // In block 1 the clock stops at 3980 until a growth reaches block 2.
  return std::min(set_ms_ + (wall_ms - set_wall_ms_), (block_ + 1) * RESYNC_MS - TICK_MS);
}

bool MusicOnset::frame(long at, int left, int right) {
  if (std::max(std::abs(left), std::abs(right)) <= MusicFollowing::ONSET_LEVEL) return false;
  // The gap is measured from the previous loud frame, so last_loud_ must move on only afterwards;
  // moved first, the gap would be 0.
  if (onset_ < 0 && at - last_loud_ >= following_.quiet_frames) onset_ = at;
  last_loud_ = at;
  return true;
}

void SongClock::restart() {
  size_ = -1;
  rule_ = ResyncRule(device_);
  scanned_ = 0;
  struct stat st;
  // The start is rounded down to a whole frame, which keeps left and right paired when reading
  // from there.
  if (following_ && following_->recording_goes_on)
    scanned_ = stat(file_.c_str(), &st) == 0 ? st.st_size / BYTES_PER_FRAME * BYTES_PER_FRAME : 0;
  else
    std::remove(file_.c_str());
  // The quiet before the music is counted from here.
  if (following_) onset_ = MusicOnset(*following_, static_cast<long>(scanned_ / BYTES_PER_FRAME));
}

long SongClock::music_frames(off_t size, double now) {
  const long frames = static_cast<long>(size / BYTES_PER_FRAME);
  if (!following_) return std::max(0L, frames - device_.buffer_frames);
  if (size > scanned_) {
    if (FILE* f = std::fopen(file_.c_str(), "rb")) {
      int16_t frame[2];
      if (std::fseek(f, scanned_, SEEK_SET) == 0) {
        while (scanned_ + BYTES_PER_FRAME <= size && std::fread(frame, 2, 2, f) == 2) {
          if (onset_.frame(static_cast<long>(scanned_ / BYTES_PER_FRAME), frame[0], frame[1])) grown_ms_ = now;
          scanned_ += BYTES_PER_FRAME;
        }
      }
      std::fclose(f);
    }
  }
  return onset_.music_frames(frames);
}

double SongClock::wall_ms() const {
  return std::chrono::duration<double, std::milli>(Clock::now() - epoch_).count();
}

double SongClock::now_ms() {
  struct stat st;
  if (stat(file_.c_str(), &st) != 0) return -1;
  const double now = wall_ms();
  if (st.st_size != size_) {
    const long frames = music_frames(st.st_size, now);
    // Before the onset size_ stays -1 after a restart, so idle_ms() gives 0; scanned_ spares the
    // next call the bytes already searched.
    if (frames < 0) return -1;
    size_ = st.st_size;
    if (!following_) grown_ms_ = now;
    rule_.grown(frames, now);
  }
  return rule_.at(now);
}

double SongClock::idle_ms() const {
  return size_ < 0 ? 0 : wall_ms() - grown_ms_;
}
