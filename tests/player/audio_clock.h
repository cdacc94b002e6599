// The song position from SDL's disk audio driver: the output file grows by one device buffer
// each time the device takes one, so its size counts the sample frames played.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

struct AudioDevice {
  int rate = 44100;           // frames per second: 44100, or 33075 in Training
  int buffer_frames = 2048;   // one device buffer ("Fast"); halved below 44100 Hz
};

class AudioClock {
 public:
  AudioClock(std::string file, AudioDevice device) : file_(std::move(file)), device_(device) {}

  // Removes the file, so that the next device to open it starts the clock from 0.
  void restart();
  // Milliseconds of audio the device has taken since it opened, counted from the file's
  // size without its one leading buffer of silence and carried on by the wall clock for up to
  // two buffers, as the game's own 20 ms ticks carry its song clock on when the device writes
  // late; -1 while there is no file. The growth is timed when a call sees it: call this every
  // few ms.
  double now_ms();
  // Milliseconds since the file last grew: the device has closed once this is large.
  double idle_ms() const;
  // The length of one device buffer: how far the position can be off.
  double buffer_ms() const { return device_.buffer_frames * 1000.0 / device_.rate; }

 private:
  using Clock = std::chrono::steady_clock;
  std::string file_;
  AudioDevice device_;
  off_t size_ = -1;
  Clock::time_point grown_;
};
