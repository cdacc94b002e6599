// Song position from the disk audio file's size.
#include "tests/player/audio_clock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BYTES_PER_FRAME = 4;  // 16-bit stereo

}  // namespace

void AudioClock::restart() {
  std::remove(file_.c_str());
  // Any real size differs from this, even 0, so the next file's first reading counts as growth and
  // sets grown_.
  size_ = -1;
}

double AudioClock::now_ms() {
  struct stat st;
  if (stat(file_.c_str(), &st) != 0) return -1;
  const auto now = Clock::now();
  if (st.st_size != size_) {
    size_ = st.st_size;
    grown_ = now;
  }
  // With 2048-frame buffers, 24576 bytes are 6144 frames; less the leading 2048 that makes 4096,
  // or 92.9 ms at 44100 Hz. A file still inside that first buffer gives 0.
  const long frames = std::max<long>(0, size_ / BYTES_PER_FRAME - device_.buffer_frames);
  const double since = std::chrono::duration<double, std::milli>(now - grown_).count();
  return frames * 1000.0 / device_.rate + std::min(since, 2 * buffer_ms());
}

double AudioClock::idle_ms() const {
  return size_ < 0 ? 0 : std::chrono::duration<double, std::milli>(Clock::now() - grown_).count();
}
