// The game's song position, followed from outside: SDL's disk audio driver grows its output file
// by one device buffer each time the device takes one, and the game sets its song clock from the
// music frames the device has taken at each 2 s resync and steps it on its 20 ms frame ticks in
// between.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

struct AudioDevice {
  int rate = 44100;           // frames per second: 44100, or 33075 in Training
  int buffer_frames = 2048;   // one device buffer: 2048 "Fast", 4096 "Slow"; halved below 44100 Hz
};

AudioDevice device_for(bool training, bool slow_audio = false);

// The game's resync rule over the music frames the device has taken, which the game counts. In
// each 2 s block of that count the game's frame sets its song clock once, to the count rounded
// down to 20 ms, and its ticks carry it on by the wall clock up to 20 ms before the block's end.
// Between the device opening and the first resync the clock runs from 0 on the ticks alone.
class ResyncRule {
 public:
  explicit ResyncRule(AudioDevice device) : device_(device) {}
  // The device has taken `frames` frames of music by wall time `wall_ms`.
  void grown(long frames, double wall_ms);
  // Song milliseconds at wall time wall_ms: -1 before the first count.
  double at(double wall_ms) const;

 private:
  AudioDevice device_;
  long block_ = -1;          // the 2 s block of the last resync
  double set_ms_ = 0;        // the song position it set
  double set_wall_ms_ = 0;   // when the count showed it
};

// Following the music in a recording of the device's output: the count of the device's frames is
// set where the music begins after its 5 s lead-in, at the first sample louder than ONSET_LEVEL
// that follows quiet_frames of silence (the song list's preview may sound until the song starts).
// This needs the tracks to sound from their first frames, and the effects silent.
struct MusicFollowing {
  static constexpr int ONSET_LEVEL = 64;  // of a sample's largest channel, full scale 32767
  long lead_in_frames = 5L * 44100;
  long quiet_frames = 45L * 44100 / 10;  // most of the lead-in
  // A sound server's monitor goes on across songs and holds what the sink played, the device's
  // music some time after the device took it (the server's delay), so the clock is the game's as
  // the player hears it. Otherwise the recording is the disk file, written anew by each device
  // with exactly the frames it took: the music, after a buffer of silence or none.
  bool recording_goes_on = true;
};

// The onset search over a recording's frames, fed in order.
class MusicOnset {
 public:
  MusicOnset(MusicFollowing following, long from_frame) : following_(following), last_loud_(from_frame) {}
  // The recording's frame `at`; true when it sounds.
  bool frame(long at, int left, int right);
  long onset() const { return onset_; }  // the recording's frame where the music began; -1 before
  // The music frames the device has taken when the recording holds `frames`: -1 before the onset.
  long music_frames(long frames) const { return onset_ < 0 ? -1 : frames - onset_ + following_.lead_in_frames; }

 private:
  MusicFollowing following_;
  long onset_ = -1;
  long last_loud_;  // the last frame louder than the onset level
};

class SongClock {
 public:
  // Follows the disk file's size, taking its first buffer for silence the game does not count.
  // That holds when the device asked before the worker had queued a buffer; when the worker was
  // first, all of the file is music and this clock runs one buffer behind the game's, which a
  // "Fast" buffer's 46 ms leaves within a key's spare (note_plan.h) and a "Slow" one does not.
  SongClock(std::string file, AudioDevice device) : file_(std::move(file)), rule_(device), device_(device) {}
  // Follows the music's onset in the recording.
  SongClock(std::string file, AudioDevice device, MusicFollowing following)
      : file_(std::move(file)), rule_(device), device_(device), following_(following), onset_(following, 0) {}

  // Starts the clock from 0 with the next device: the disk file is removed; a monitor recording,
  // which goes on, is read for the music's start from its current end.
  void restart();
  // The song position the game's frames work from, in ms (-1 while there is no file). A growth
  // is timed when a call sees it: call this every few ms.
  double now_ms();
  // Milliseconds since the file last grew (following the music: since it last sounded): the
  // device has closed once this is large.
  double idle_ms() const;
  // The length of one device buffer, in ms.
  double buffer_ms() const { return device_.buffer_frames * 1000.0 / device_.rate; }

 private:
  using Clock = std::chrono::steady_clock;
  double wall_ms() const;
  // The music frames the device has taken, or -1 while the followed music has not begun. Its
  // sound counts as growth: the silence after it follows the device's closing.
  long music_frames(off_t size, double now);
  std::string file_;
  ResyncRule rule_;
  AudioDevice device_;
  std::optional<MusicFollowing> following_;
  MusicOnset onset_{MusicFollowing{}, 0};
  off_t scanned_ = 0;  // the recording's bytes searched for the music's start
  off_t size_ = -1;
  double grown_ms_ = 0;  // wall_ms when the file last grew
  Clock::time_point epoch_ = Clock::now();
};
