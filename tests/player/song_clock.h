// The game's song position, followed from outside: SDL's disk audio driver grows its output file
// by one device buffer each time the device takes one, and the game sets its song clock from that
// count at each 2 s resync and steps it on its 20 ms frame ticks in between.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

struct AudioDevice {
  int rate = 44100;           // frames per second: 44100, or 33075 in Training
  int buffer_frames = 2048;   // one device buffer ("Fast"); halved below 44100 Hz
};

AudioDevice device_for(bool training);

// The game's resync rule over what the file showed. The device's first buffer is silence and the
// game counts only the music after it. In each 2 s block of that count the game's frame sets its
// song clock once, to the count rounded down to 20 ms, and its ticks carry it on by the wall clock
// up to 20 ms before the block's end. Between the device opening and the first resync the clock
// runs from 0 on the ticks alone.
class ResyncRule {
 public:
  explicit ResyncRule(AudioDevice device) : device_(device) {}
  // The file holds `frames` sample frames since wall time `wall_ms`.
  void grown(long frames, double wall_ms);
  // Song milliseconds at wall time wall_ms: -1 before the file appeared.
  double at(double wall_ms) const;

 private:
  AudioDevice device_;
  long block_ = -1;          // the 2 s block of the last resync
  double set_ms_ = 0;        // the song position it set
  double set_wall_ms_ = 0;   // when the file showed it
};

class SongClock {
 public:
  SongClock(std::string file, AudioDevice device) : file_(std::move(file)), rule_(device), device_(device) {}

  // Removes the file, so that the next device to open it starts the clock from 0.
  void restart();
  // The song position the game's frames work from, in ms (-1 while there is no file). A growth
  // is timed when a call sees it: call this every few ms.
  double now_ms();
  // Milliseconds since the file last grew: the device has closed once this is large.
  double idle_ms() const;
  // The length of one device buffer, in ms.
  double buffer_ms() const { return device_.buffer_frames * 1000.0 / device_.rate; }

 private:
  using Clock = std::chrono::steady_clock;
  double wall_ms() const;
  std::string file_;
  ResyncRule rule_;
  AudioDevice device_;
  off_t size_ = -1;
  double grown_ms_ = 0;  // wall_ms when the file last grew
  Clock::time_point epoch_ = Clock::now();
};
