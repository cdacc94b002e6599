// The game's song position, followed from outside: SDL's disk audio driver grows its output file
// by one device buffer each time the device takes one, and the game sets its song clock from that
// count at each 2 s resync and steps it on its 20 ms frame ticks in between.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

struct AudioDevice {
  int rate = 44100;           // frames per second: 44100, or 33075 in Training
  int buffer_frames = 2048;   // one device buffer: 2048 "Fast", 4096 "Slow"; halved below 44100 Hz
};

AudioDevice device_for(bool training, bool slow_audio = false);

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

// Following a sound server's monitor recording instead of the disk file: it holds what the sink
// played, the device's music some time after the device took it (the server's delay), so the
// clock is the game's as the player hears it. The count of the device's frames is set where the
// music begins after its 5 s lead-in: at the first sample louder than ONSET_LEVEL that follows
// quiet_frames of silence (the song list's preview may sound until the song starts). This needs
// the tracks to sound from their first frames, and the effects silent.
struct MonitorFollowing {
  static constexpr int ONSET_LEVEL = 64;  // of a sample's largest channel, full scale 32767
  long lead_in_frames = 5L * 44100;
  long quiet_frames = 45L * 44100 / 10;  // most of the lead-in
};

class SongClock {
 public:
  SongClock(std::string file, AudioDevice device) : file_(std::move(file)), rule_(device), device_(device) {}
  SongClock(std::string file, AudioDevice device, MonitorFollowing monitor)
      : file_(std::move(file)), rule_(device), device_(device), monitor_(true), following_(monitor) {}

  // Starts the clock from 0 with the next device: the disk file is removed; the monitor
  // recording, which goes on, is read for the music's start from its current end.
  void restart();
  // The song position the game's frames work from, in ms (-1 while there is no file). A growth
  // is timed when a call sees it: call this every few ms.
  double now_ms();
  // Milliseconds since the file last grew (the monitor recording: since it last sounded): the
  // device has closed once this is large.
  double idle_ms() const;
  // The length of one device buffer, in ms.
  double buffer_ms() const { return device_.buffer_frames * 1000.0 / device_.rate; }

 private:
  using Clock = std::chrono::steady_clock;
  double wall_ms() const;
  // The device's frames the file shows, or -1 while the monitor's music has not begun. The
  // monitor's sound counts as growth: its silence follows the device's closing.
  long device_frames(off_t size, double now);
  std::string file_;
  ResyncRule rule_;
  AudioDevice device_;
  bool monitor_ = false;
  MonitorFollowing following_;
  off_t scanned_ = 0;      // the monitor recording's bytes searched for the music's start
  long onset_frame_ = -1;  // the recording's frame where the music began; -1 before
  long last_loud_frame_ = 0;  // the recording's last frame louder than the onset level
  off_t size_ = -1;
  double grown_ms_ = 0;  // wall_ms when the file last grew
  Clock::time_point epoch_ = Clock::now();
};
