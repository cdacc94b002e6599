// Runs the song worker on its own thread against SDL's disk audio driver, with tone songs
// encoded by oggenc in a temporary song folder, and reads back what the device played.
#pragma once
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "audio/track_mix.h"
#include "audio/track_stream.h"
#include "chart/song_preparation.h"
#include "core/game_state.h"
#include "core/play_sync.h"
#include "gameplay/play_requests.h"
#include "platform/os_threads.h"
#include "program/song_worker.h"
#include "tests/support/temp_folder.h"

constexpr int32_t DEVICE_BUFFER = 8192;     // values per device buffer at 44100 Hz, "Slow"
constexpr int32_t PREROLL_44100 = 441000;   // 5 s of stereo at 44100 Hz

struct Tone {
  double hz;
  double amplitude;  // of full scale
  double seconds;
  int32_t rate = 44100;
  int32_t channels = 2;
};

// Encodes a sine tone (the right channel a quarter turn behind) as Ogg Vorbis with oggenc.
inline bool encode_tone(const std::string& ogg, const Tone& tone) {
  int32_t frames = static_cast<int32_t>(tone.seconds * tone.rate);
  std::vector<int16_t> pcm;
  for (int32_t i = 0; i < frames; ++i) {
    double phase = 2 * M_PI * tone.hz * i / tone.rate;
    pcm.push_back(static_cast<int16_t>(32767 * tone.amplitude * std::sin(phase)));
    if (tone.channels == 2) pcm.push_back(static_cast<int16_t>(32767 * tone.amplitude * std::cos(phase)));
  }
  std::string raw = ogg + ".raw";
  if (!write_bytes(raw, pcm.data(), pcm.size() * 2)) return false;
  std::string command = "oggenc -Q -r -R " + std::to_string(tone.rate) + " -C " +
                        std::to_string(tone.channels) + " -B 16 -q 4 -o '" + ogg + "' '" + raw + "'";
  bool ok = std::system(command.c_str()) == 0;
  std::remove(raw.c_str());
  return ok;
}

// The whole track as the worker hears it: decoded and made stereo.
inline std::vector<int16_t> decode_stereo(const std::string& ogg) {
  std::vector<int16_t> out;
  FILE* f = std::fopen(ogg.c_str(), "rb");
  if (!f) return out;
  OggVorbis_File vf;
  if (ov_open(f, &vf, nullptr, 0) < 0) {
    std::fclose(f);
    return out;
  }
  int channels = ov_info(&vf, -1)->channels;
  char scratch[DECODE_READ_BYTES];
  int16_t stereo[DECODE_READ_BYTES];
  int bitstream = 0;
  long got;
  while ((got = ov_read(&vf, scratch, sizeof scratch, &bitstream)) != 0) {
    if (got < 0) continue;
    int32_t n = convert_to_stereo(stereo, reinterpret_cast<uint8_t*>(scratch), static_cast<int32_t>(got), channels);
    out.insert(out.end(), stereo, stereo + n);
  }
  ov_clear(&vf);
  return out;
}

inline int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Waits up to timeout_ms for done() to hold.
template <class Done>
bool wait_until(Done done, int32_t timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The worker thread with the semaphores and the disk driver around it, as start-up makes them.
class WorkerRun {
 public:
  std::string output;

  // delay_ms: how long the disk driver takes per device buffer (shorter runs faster than real time).
  void start(const std::string& output_file, const char* delay_ms) {
    output = output_file;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delay_ms, 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    event_lock = CreateSemaphore(1, 1);
    loader_start = CreateSemaphore(0, 1);
    ASSERT_TRUE(event_lock && loader_start);
    session.worker_alive = 1;
    session.play_state = PLAY_STATE_IDLE;
    // The reader clears the streams as it starts, and so does the worker: one after the other.
    ASSERT_EQ(start_stream_reader(), 0);
    thread_ = CreateThread(1048576, song_worker, nullptr);
    ASSERT_NE(thread_, nullptr);
  }

  // Settings and request words as the front end leaves them before a song.
  static void quiet_requests() {
    audio_buffer_samples = DEVICE_BUFFER;
    sfx_requests = 0;
    miss_sound = MISS_SOUND_IDLE;
    crowd_cheer_ms = 0;
    crowd_excite_ms = 0;
    crowd_boo_ms = 0;
    pause_cursor = 0;
    other_part_off = 0;
    session.two_players = 0;
    session.cooperative = 0;
    session.paused = 0;
  }

  // Starts the prepared song and waits for its end; returns the play state it left.
  int32_t play_to_end(int32_t timeout_ms) {
    start_song();
    wait_until([] { return session.play_state != PLAY_STATE_PLAYING; }, timeout_ms);
    return session.play_state;
  }

  // Shutdown's part: the worker must leave, also from the middle of a song.
  void stop() {
    if (!thread_) return;
    session.worker_alive = 0;
    ReleaseSemaphore(loader_start, 1);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    stop_stream_reader();
    CloseHandle(event_lock);
    CloseHandle(loader_start);
    event_lock = loader_start = nullptr;
    SDL_Quit();
  }

  ~WorkerRun() { stop(); }

 private:
  HANDLE thread_ = nullptr;
};

// What the device played, as the disk driver wrote it.
struct Playback {
  std::vector<int16_t> raw;    // the whole file
  int32_t silence_before = 0;  // zero values before the first sound
  std::vector<int16_t> music;  // from the first sound on, without the underrun buffers
};

inline Playback read_playback(const std::string& file, int32_t buffer_values) {
  Playback p;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return p;
  int16_t chunk[8192];
  size_t got;
  while ((got = std::fread(chunk, 2, 8192, f)) > 0) p.raw.insert(p.raw.end(), chunk, chunk + got);
  std::fclose(f);
  size_t first = 0;
  while (first < p.raw.size() && p.raw[first] == 0) ++first;
  p.silence_before = static_cast<int32_t>(first);
  // An underrun fills a whole device buffer with zeros; music buffers of tones never are.
  for (size_t b = first / buffer_values * buffer_values; b < p.raw.size(); b += buffer_values) {
    size_t end = std::min(p.raw.size(), b + buffer_values);
    bool silent = std::all_of(p.raw.begin() + b, p.raw.begin() + end, [](int16_t v) { return v == 0; });
    if (silent) continue;
    p.music.insert(p.music.end(), p.raw.begin() + std::max(b, first), p.raw.begin() + end);
  }
  return p;
}

inline size_t first_sound(const std::vector<int16_t>& v) {
  size_t i = 0;
  while (i < v.size() && v[i] == 0) ++i;
  return i;
}

// The played music matches `expected` from its first sound on, to its end (the device's last
// buffer is made whole with silence). Reports the first difference.
inline void expect_music(const Playback& played, const std::vector<int16_t>& expected) {
  size_t start = first_sound(expected);
  ASSERT_LT(start, expected.size());
  size_t wanted = expected.size() - start;
  ASSERT_GE(played.music.size(), wanted) << "too little of the song was played";
  size_t n = std::min(played.music.size(), wanted);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(played.music[i], expected[start + i]) << "first difference at value " << i << " of " << n;
  }
}
