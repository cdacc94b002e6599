// Test helpers for sound through a real sound server: a private PulseAudio daemon with one null
// sink per program under test, a recording of a sink's monitor, and the envelope of a recording.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

class SoundServer {
 public:
  // Starts the daemon (runtime files in a folder of its own) with a 44100 Hz stereo null sink of
  // each name; false when pulseaudio is missing or does not answer within 10 s.
  bool start(const std::vector<std::string>& sinks);
  // The environment that sends a client's sound to the sink: PULSE_SERVER, PULSE_SINK, and a
  // HOME whose .asoundrc routes ALSA's default device to the same server and sink.
  std::vector<std::string> client_env(const std::string& sink) const;
  const std::string& log() const { return log_; }

 private:
  TempFolder folder_;
  std::string socket_, log_;
  Child daemon_;
};

// parec on a sink's monitor, as 44100 Hz 16-bit stereo into a raw file.
class MonitorRecording {
 public:
  bool start(const SoundServer& server, const std::string& sink, const std::string& file);
  void stop();  // ends parec; the file then holds everything it recorded
  ~MonitorRecording() { stop(); }

 private:
  Child parec_;
};

constexpr int ENVELOPE_MS = 10;  // one envelope value per 10 ms of sound

// Root mean square of each 10 ms of interleaved 44100 Hz stereo values (channels summed); with
// tones, the summed strength of those frequencies instead, which the game's effects barely touch.
std::vector<double> envelope(const std::vector<int16_t>& stereo, const std::vector<double>& tones = {});
std::vector<int16_t> read_raw_samples(const std::string& file);
// Every value of an Ogg Vorbis file, 44100 Hz stereo as the tracks are; empty when unreadable.
std::vector<int16_t> decode_ogg(const std::string& file);

// Where `part` sits best inside `whole`, by the correlation of the two envelopes over `part`,
// for lags from min_lag to max_lag envelope values; returns the lag and stores the correlation
// in *best.
int best_lag(const std::vector<double>& whole, const std::vector<double>& part, int max_lag, double* best,
             int min_lag = 0);
// Pearson correlation of part with whole from lag on (over part's length, or what whole has).
double correlation(const std::vector<double>& whole, const std::vector<double>& part, int lag);
